#pragma once
// Finds the gettext calls of a Python source text.
#include "extract/extracted_call.h"
#include "extract/keywords.h"

#include <tree_sitter/api.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// Every gettext call of the text, in document order. Never fails: text that
// does not parse still yields the calls the parser could place.
std::vector<ExtractedCall> extract_python(std::string_view source, const KeywordMap& keywords);

// Appends the records of `node` and of every node below it (pre-order, outer
// call first). Walks iteratively, so deeply nested trees are safe.
void walk_python_tree(TSNode node, std::string_view source, const KeywordMap& keywords,
                      std::vector<ExtractedCall>& out);

// The record of one `call` node, or none when its callee is no keyword.
std::optional<ExtractedCall> visit_python_call(TSNode call, std::string_view source, const KeywordMap& keywords);

// The value of a `string` node's text when it is a plain literal (no bytes or
// f-string prefix, well delimited), else none.
std::optional<std::string> parse_python_string(std::string_view text);

// Why a `string` node that is no plain literal is not a constant.
ExtractIssue classify_nonliteral_string(std::string_view text);

// Resolves the escape sequences of a non-raw literal's content.
std::string unescape_python_string(std::string_view content);

}  // namespace vorlane
