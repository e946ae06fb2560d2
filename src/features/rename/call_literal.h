#pragma once
// The text a rename writes at a call site, and how it reads the name the
// user typed. The rename box of a call shows the msgid argument as written,
// quotes included, so a name typed as one complete string literal of the
// document's language means that literal's value; anything else is the
// message text itself. Written back, the value must read as the same msgid
// to the extractor: write_call_literal and decode_new_name are inverses for
// every value (decode_new_name(write_call_literal(old, v, kind), kind) == v
// whenever `old` is a literal of that language).
#include <optional>
#include <string>
#include <string_view>

#include "util/file_kind.h"
#include "util/result.h"

namespace vorlane {

// Whether `text` is exactly one complete string literal: for Python an
// optional prefix (r, u, R or U), then one of ' " ''' """ with nothing after
// the closing delimiter; for Jinja2 a single- or double-quoted string.
bool is_complete_literal(std::string_view text, SourceKind kind);

// The message text a typed name stands for: the value of the literal when
// the name is one complete literal of the language, else the name as typed.
std::string decode_new_name(std::string_view new_name, SourceKind kind);

// A literal holding `value`, in the style of `old_literal` (the msgid
// argument as written; for an implicit concatenation its first part decides):
// the same prefix and quotes, with backslash, that quote, newline, carriage
// return, tab (and NUL, for Python) escaped. A Python raw literal that cannot
// hold the value as it is loses its "r" and is escaped instead. When
// `old_literal` starts with no recognisable literal, a double-quoted one is
// written.
std::string write_call_literal(std::string_view old_literal, std::string_view value, SourceKind kind);

// What goes between the quotes of a literal styled as `old_literal` (only
// its prefix and opening quote are read) so that it holds `value`: the value
// escaped as write_call_literal escapes it, or, in a Python raw literal, the
// value as it is. None when a raw literal cannot hold the value as it is
// (the prefix stays, so dropping the "r" is not an option). The content
// never ends in a bare quote or an unpaired backslash, so whatever already
// follows it inside the literal is still read as before.
std::optional<std::string> write_literal_content(std::string_view old_literal, std::string_view value, SourceKind kind);

// Why a value cannot be written as the body of a trans block.
enum class TransBodyRefusal {
    TagInText,  // the text would hold "{{", "{%" or "{#"
    SinglePercent,  // a "%" not written "%%" in a block with variables
};

// The body of a Jinja2 trans block holding `value`: "%(name)s" placeholders
// become "{{ name }}", and the old body's leading and trailing white space is
// kept around it. A block with variables (the value has a placeholder, or
// `plural_prints`: the block's plural part prints one) reads every "%" of its
// text as "%%", so there "%%" is written "%" and a single "%" cannot be
// written; without variables the text is written as it is.
Result<std::string, TransBodyRefusal> write_trans_body(std::string_view old_body, std::string_view value,
                                                       bool plural_prints);

}  // namespace vorlane
