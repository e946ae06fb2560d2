#pragma once
// Finds the gettext calls and trans blocks of a Jinja2 template text.
#include "extract/extracted_call.h"
#include "extract/keywords.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// Every record of the template, in document order: the first call of each
// print when its name is a keyword, and one record per trans block. Never
// fails: a broken template yields what the parser could place.
std::vector<ExtractedCall> extract_jinja(std::string_view source, const KeywordMap& keywords);

// The value of a `string` node's text: quoted with the same quote at both
// ends, with \\ \n \r \t \" \' resolved and any other backslash kept.
std::optional<std::string> parse_jinja_string(std::string_view text);

// How a trans block reads its text into the msgid once placeholders and
// whitespace control are done: every run of white space (the White_Space
// property: line breaks, tabs, no-break spaces and the like) becomes one
// space, and none is left at either end. Bytes that are not valid UTF-8 are
// kept as they are.
std::string collapse_trans_whitespace(std::string_view text);

}  // namespace vorlane
