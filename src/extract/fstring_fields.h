#pragma once
// The f-strings whose replacement fields hold a place in Python source.
// Before Python 3.12 an f-string is one string token, replacement fields
// included: an expression inside `{...}` may hold no backslash and nothing
// that ends the token (the f-string's quote, or for a triple-quoted f-string
// its three-quote sequence). A string literal written into a field therefore
// has fewer forms than elsewhere, and whoever writes one asks here which
// f-strings hold the place it goes to: each adds its quotes as a limit.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "util/byte_range.h"

namespace vorlane {

// The quotes a string opens and closes with: ' " ''' or """.
struct StringQuotes {
    char quote = '"';
    bool triple = false;
    friend bool operator==(const StringQuotes&, const StringQuotes&) = default;
};

// False only when no f-string that Python before 3.12 accepts can hold the
// byte at `offset` of `text`, told by a byte scan so that most texts are
// never parsed for this: such an f-string opens before that byte, and a
// single-quoted one on the same line (or on a line joined to it by a
// backslash at its end). An f-string opens at a quote right after "f" or
// "F", or right after one of those and then "r" or "R".
bool may_be_in_fstring(std::string_view text, std::size_t offset);

// For each of `ranges` (rows counted at LF, byte columns: the extractor's
// ranges), the quotes of the f-strings whose replacement fields hold the
// whole range, outermost first. A field of a format specifier (`f"{x:{w}}"`)
// counts for the f-string it belongs to, once. Empty for a range in no
// replacement field, and for a range that may_be_in_fstring passes over: in
// a field of a single-quoted f-string opened on an earlier line, which only
// Python 3.12 and later accept, where fields have none of these limits.
// In a text with syntax errors, a byte scan (extract/fstring_scan.h) also
// finds the f-strings whose closing quotes are not typed yet, for which the
// tree has no string: one whose token holds the range counts as if closed
// after it, with the quotes it opened with, also where the range lies in its
// literal text (its closing quotes may still come after the range). A text
// without errors is answered by its tree alone.
std::vector<std::vector<StringQuotes>> fstrings_around(std::string_view source, std::span<const ByteRange> ranges);

}  // namespace vorlane
