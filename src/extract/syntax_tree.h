#pragma once
// What both extractors need of tree-sitter: parsing a whole text, a scoped
// tree cursor, and small node accessors.
#include <tree_sitter/api.h>

#include <memory>
#include <string_view>

#include "util/byte_range.h"

// The grammars: tree-sitter's Python grammar and our own Jinja2 grammar
// (grammars/jinja2).
extern "C" const TSLanguage* tree_sitter_python(void);
extern "C" const TSLanguage* tree_sitter_jinja2(void);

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
ByteRange node_range(TSNode node);

// The node's text, clipped to `source`.
std::string_view node_text(TSNode node, std::string_view source);

bool kind_is(TSNode node, const char* kind);

TSNode field(TSNode node, std::string_view name);

// Pre-order over `root` and its named descendants with one cursor and no
// recursion, so nesting depth is bounded only by memory. Anonymous nodes and
// everything below them are skipped. `visit` returns whether to enter the
// node's children.
template <typename Visit>
void walk_named_preorder(TSNode root, Visit&& visit) {
    if (!visit(root)) return;
    TreeCursor cursor(root);
    bool descend = true;
    while (true) {
        if (!(descend && ts_tree_cursor_goto_first_child(cursor.get()))) {
            bool moved = false;
            while (!(moved = ts_tree_cursor_goto_next_sibling(cursor.get()))) {
                if (!ts_tree_cursor_goto_parent(cursor.get())) break;
            }
            if (!moved) return;
        }
        const TSNode current = ts_tree_cursor_current_node(cursor.get());
        descend = ts_node_is_named(current) && visit(current);
    }
}

}  // namespace vorlane
