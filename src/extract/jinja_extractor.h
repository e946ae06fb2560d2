#pragma once
// Finds the gettext calls and trans blocks of a Jinja2 template text.
#include "extract/extracted_call.h"
#include "extract/keywords.h"

#include <tree_sitter/api.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The program's own Jinja2 grammar (grammars/jinja2).
extern "C" const TSLanguage* tree_sitter_jinja2(void);

namespace vorlane {

// Every record of the template, in document order: the first call of each
// print when its name is a keyword, and one record per trans block. Never
// fails: a broken template yields what the parser could place.
std::vector<ExtractedCall> extract_jinja(std::string_view source, const KeywordMap& keywords);

// Appends the records found at and below `node`. Prints and trans blocks are
// not entered; any other node's named children are. Walks iteratively, so a
// deeply nested tree cannot exhaust the stack.
void walk_jinja_tree(TSNode node, std::string_view source, const KeywordMap& keywords, std::vector<ExtractedCall>& out);

// The first `function_call` or `method_call` at or below `node` (pre-order,
// named nodes only), whatever its name.
std::optional<TSNode> find_jinja_call(TSNode node);

// The call's positional arguments in order: a `string` that parses is a
// literal, one that does not is unreadable, anything else is non-constant.
std::vector<CallArgument> jinja_call_arguments(TSNode call, std::string_view source);

// The record of a call node of the given kind.
ExtractedCall jinja_call_record(TSNode call, KeywordKind kind, const std::vector<CallArgument>& arguments);

// The message text of a run of trans block children: text as written, a
// print of a plain name as "%(name)s", any other print as its whole text,
// everything else nothing; then every run of whitespace becomes one space and
// the ends are trimmed.
std::string trans_body_text(std::span<const TSNode> nodes, std::string_view source);

// The value of a `string` node's text: quoted with the same quote at both
// ends, with \\ \n \r \t \" \' resolved and any other backslash kept.
std::optional<std::string> parse_jinja_string(std::string_view text);

}  // namespace vorlane
