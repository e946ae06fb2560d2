#pragma once
// A string literal written inside the replacement fields of f-strings
// (extract/fstring_fields.h), as Python before 3.12 reads it. There the
// literal is part of each enclosing f-string's token, so:
// - it holds no backslash: nothing can be escaped, the value is written as
//   it is, and a value holding a carriage return or NUL cannot be written;
// - it holds no quote of a single-quoted enclosing f-string, and no
//   three-quote sequence of a triple-quoted one, also not one formed with
//   the source bytes right around it;
// - it holds a line break only when it and every enclosing f-string are
//   triple-quoted.
// Changing the literal's own quotes can make a value writable: `'it's'`
// cannot be written, `"it's"` can where `"` ends no enclosing f-string.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "extract/fstring_fields.h"

namespace vorlane {

// Where a literal is written: the quotes of the f-strings whose fields hold
// it (outermost first, as fstrings_around answers), and the source text
// before and after the written text (only the two bytes next to it on each
// side are read: enough for a three-quote sequence to form across an edge).
struct FieldPlace {
    std::span<const StringQuotes> enclosing;
    std::string_view before;
    std::string_view after;
};

// The literal holding `value` at `place`, for `old_literal` (the msgid
// argument as written; for an implicit concatenation its first part
// decides): the old prefix, and the old quotes when they can hold the value
// there, else the first that can of the other quote character, the other
// length, then both changed. None when no quotes can.
std::optional<std::string> write_field_literal(std::string_view old_literal, std::string_view value,
                                               const FieldPlace& place);

// What goes between the quotes of a literal styled as `old_literal` (only
// its prefix and opening quotes are read) at `place`, so that it holds
// `value`: the value as it is, or none when these quotes cannot hold it
// there. `place.before` ends where the content starts and `place.after`
// starts where it ends. The content never ends in the literal's own quote
// character, so whatever follows it inside the literal reads as before.
std::optional<std::string> write_field_content(std::string_view old_literal, std::string_view value,
                                               const FieldPlace& place);

}  // namespace vorlane
