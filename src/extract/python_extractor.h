#pragma once
// Finds the gettext calls of a Python source text.
#include "extract/extracted_call.h"
#include "extract/keywords.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// Every gettext call of the text, in document order. Never fails: text that
// does not parse still yields the calls the parser could place.
std::vector<ExtractedCall> extract_python(std::string_view source, const KeywordMap& keywords);

// The same records found by visiting every node of the tree, without the
// shortcut that skips subtrees whose text holds no keyword: the reference
// the shortcut is tested against.
std::vector<ExtractedCall> extract_python_full_walk(std::string_view source, const KeywordMap& keywords);

// The value of a `string` node's text when it is a plain literal (no bytes or
// f-string prefix, well delimited), else none.
std::optional<std::string> parse_python_string(std::string_view text);

// Why a `string` node that is no plain literal is not a constant.
ExtractIssue classify_nonliteral_string(std::string_view text);

// Resolves the escape sequences of a non-raw literal's content.
std::string unescape_python_string(std::string_view content);

}  // namespace vorlane
