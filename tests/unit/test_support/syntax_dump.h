/*
 * Parses template text with the tree-sitter Jinja2 grammar and turns the tree into a one-line text
 * that tests compare against expected strings. parse_template hands back a ParsedTemplate that
 * owns both parser and tree through deleters from the tree-sitter API, so it must outlive every
 * TSNode taken from root(). dump_syntax and node_kinds both walk with a single cursor in
 * pre-order: dump_syntax opens an entry on the way down and closes it on the way back up, while
 * node_kinds only lists kinds. dump_template chains the parse and the dump for one string.
 */
#pragma once
// Compact dumps of Jinja2 syntax trees for golden comparisons:
//   (kind@start-end field:(child@start-end ...) ...)
// with byte offsets. Anonymous tokens are shown quoted ("(", "not in") only
// when `with_anonymous` is set.
#include "extract/jinja_extractor.h"
#include "extract/syntax_tree.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::test {

struct ParsedTemplate {
    // The parser is declared before the tree, so the tree is destroyed first, since members go in
    // reverse order of declaration.
    std::unique_ptr<TSParser, void (*)(TSParser*)> parser{nullptr, ts_parser_delete};
    std::unique_ptr<TSTree, void (*)(TSTree*)> tree{nullptr, ts_tree_delete};
    TSNode root() const { return ts_tree_root_node(tree.get()); }
};

inline ParsedTemplate parse_template(std::string_view text) {
    ParsedTemplate parsed;
    parsed.parser.reset(ts_parser_new());
    ts_parser_set_language(parsed.parser.get(), tree_sitter_jinja2());
    // Passing nullptr as the old tree makes a fresh parse rather than an incremental one.
    parsed.tree.reset(
        ts_parser_parse_string(parsed.parser.get(), nullptr, text.data(), static_cast<uint32_t>(text.size())));
    return parsed;
}

// Dumps `node` and everything below it (iteratively: trees may be deep).
inline std::string dump_syntax(TSNode node, bool with_anonymous = false) {
    std::string out;
    TSTreeCursor cursor = ts_tree_cursor_new(node);
    // The lambda returns whether it wrote a "(" so that the matching ")" is written only for
    // entries that were opened; anonymous nodes are skipped unless with_anonymous is set.
    const auto open_current = [&] {
        const TSNode current = ts_tree_cursor_current_node(&cursor);
        if (!ts_node_is_named(current) && !with_anonymous) return false;
        // A space goes only between siblings, never right after "(" or at the start; for example
        // "(template@0-5" followed by its child gives "(template@0-5 (text@0-5".
        if (!out.empty() && out.back() != '(') out += ' ';
        // The field name is asked of the cursor, not the node, because a field belongs to the link
        // from parent to child.
        if (const char* field = ts_tree_cursor_current_field_name(&cursor)) {
            out += field;
            out += ':';
        }
        out += '(';
        if (ts_node_is_missing(current)) out += "MISSING ";
        if (ts_node_is_named(current)) {
            out += ts_node_type(current);
        } else {
            out += '"';
            out += ts_node_type(current);
            out += '"';
        }
        out += '@' + std::to_string(ts_node_start_byte(current)) + '-' + std::to_string(ts_node_end_byte(current));
        return true;
    };
    // One flag per open level: whether that node printed a "(" to close.
    std::vector<bool> opened{open_current()};
    while (true) {
        // Descending before anything else is what makes the order pre-order.
        if (ts_tree_cursor_goto_first_child(&cursor)) {
            opened.push_back(open_current());
            continue;
        }
        while (true) {
            // The current node is closed and its flag popped before a sibling is tried, so a
            // sibling pushes its own flag at the same depth.
            if (opened.back()) out += ')';
            opened.pop_back();
            if (ts_tree_cursor_goto_next_sibling(&cursor)) {
                opened.push_back(open_current());
                break;
            }
            // Once the flag of `node` itself has been popped, every entry is closed. The cursor is
            // deleted by hand because TSTreeCursor is a plain struct with no destructor.
            if (opened.empty() || !ts_tree_cursor_goto_parent(&cursor)) {
                ts_tree_cursor_delete(&cursor);
                return out;
            }
        }
    }
}

inline std::string dump_template(std::string_view text, bool with_anonymous = false) {
    // The temporary ParsedTemplate lives until the end of this full expression, so the root node
    // stays valid while it is dumped.
    return dump_syntax(parse_template(text).root(), with_anonymous);
}

// Every node kind in the tree, in pre-order (for robust checks on broken input).
inline std::vector<std::string> node_kinds(TSNode node) {
    std::vector<std::string> kinds;
    TSTreeCursor cursor = ts_tree_cursor_new(node);
    while (true) {
        const TSNode current = ts_tree_cursor_current_node(&cursor);
        // "MISSING " marks nodes the parser inserted during error recovery, which is why broken
        // input is checked through these kinds.
        kinds.push_back(ts_node_is_missing(current) ? std::string("MISSING ") + ts_node_type(current)
                                                    : ts_node_type(current));
        if (ts_tree_cursor_goto_first_child(&cursor)) continue;
        // The walk climbs until some ancestor has a next sibling. At the node the cursor started
        // from, goto_parent fails and the walk ends.
        while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                ts_tree_cursor_delete(&cursor);
                return kinds;
            }
        }
    }
}

}  // namespace vorlane::test
