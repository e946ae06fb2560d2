#pragma once
// The f-strings open at places of a Python text, read by a byte scan the way
// Python before 3.12 reads strings, so that it also answers where the syntax
// tree has none: an f-string whose closing quote is not typed yet. Before
// 3.12 an f-string is one token that ends at the first unescaped copy of its
// opening quotes, wherever the braces stand; a single-quoted one that meets
// the end of its line unescaped ends there unterminated, a triple-quoted one
// runs to the end of the text. Inside, `{` opens a replacement field (`{{`
// does not), whose expression may hold strings and f-strings of other quotes
// in turn, and `:` at its top starts a format specifier, whose `{` opens a
// field of the same f-string.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "extract/fstring_fields.h"

namespace vorlane {

// For each of `offsets`, the quotes of the f-strings whose tokens are open
// at that byte of `text` (in a replacement field or in their literal text),
// outermost first; empty outside every f-string. Comments and the strings
// that are no f-string are passed over.
std::vector<std::vector<StringQuotes>> fstrings_open_at(std::string_view text, std::span<const std::size_t> offsets);

}  // namespace vorlane
