#pragma once
// What both extractors need of tree-sitter: parsing a whole text, a scoped
// tree cursor, and small node accessors.
#include <tree_sitter/api.h>

#include <memory>
#include <string_view>

#include "util/lsp_types.h"

namespace vorlane {

struct SyntaxTreeDeleter {
    void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
using SyntaxTree = std::unique_ptr<TSTree, SyntaxTreeDeleter>;

// Parses `source` with `language`. None for a text too large for the
// runtime's 32-bit offsets. A grammar the runtime refuses is a broken build:
// `load_failure` is printed and the program aborts.
SyntaxTree parse_syntax_tree(const TSLanguage* language, std::string_view source, const char* load_failure);

// Owns a tree cursor for the duration of one scope.
class TreeCursor {
public:
    explicit TreeCursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
    ~TreeCursor() { ts_tree_cursor_delete(&cursor_); }
    TreeCursor(const TreeCursor&) = delete;
    TreeCursor& operator=(const TreeCursor&) = delete;
    TSTreeCursor* get() { return &cursor_; }

private:
    TSTreeCursor cursor_;
};

// The node's range: 0-based rows, UTF-8 byte columns.
Range node_range(TSNode node);

// The node's text, clipped to `source`.
std::string_view node_text(TSNode node, std::string_view source);

bool kind_is(TSNode node, const char* kind);

TSNode field(TSNode node, std::string_view name);

}  // namespace vorlane
