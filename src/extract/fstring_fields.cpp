#include "extract/fstring_fields.h"

#include <algorithm>
#include <optional>

#include "extract/fstring_scan.h"
#include "extract/syntax_tree.h"

namespace vorlane {

namespace {

bool is_quote(char c) { return c == '\'' || c == '"'; }
bool is_f(char c) { return c == 'f' || c == 'F'; }
bool is_r(char c) { return c == 'r' || c == 'R'; }

// The letters the grammar takes as a string prefix (t for template strings).
bool is_prefix_letter(char c) { return std::string_view("rRuUbBfFtT").find(c) != std::string_view::npos; }

// Whether the quote at `at` opens an f-string: "f" right before it, or "f"
// and then "r" (the other order ends in "f" too).
bool opens_fstring(std::string_view text, std::size_t at) {
    if (at >= 1 && is_f(text[at - 1])) return true;
    return at >= 2 && is_r(text[at - 1]) && is_f(text[at - 2]);
}

bool opens_triple(std::string_view text, std::size_t at) {
    return at + 2 < text.size() && text[at + 1] == text[at] && text[at + 2] == text[at];
}

// Byte offsets where the rows start, counted at LF as tree-sitter counts them.
std::vector<std::size_t> row_starts(std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        starts.push_back(at + 1);
    }
    return starts;
}

// What decides, for any place of one text, whether an f-string can hold it:
// where f-strings open and where each line starts once the lines that end
// in a backslash are joined to the next (Python joins those, also inside a
// string). Built in one pass, so that asking for every call of a file costs
// no more than reading it, however long its joined lines are.
class FstringOpeners {
public:
    FstringOpeners(std::string_view text, const std::vector<std::size_t>& rows) : text_(text), rows_(rows) {
        for (std::size_t at = text.find_first_of("'\""); at != std::string_view::npos;
             at = text.find_first_of("'\"", at + 1)) {
            if (!opens_fstring(text, at)) continue;
            openers_.push_back(at);
            if (first_triple_ == std::string_view::npos && opens_triple(text, at)) first_triple_ = at;
        }
        joined_starts_.reserve(rows.size());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            joined_starts_.push_back(row > 0 && ends_in_backslash(rows[row] - 1) ? joined_starts_.back() : rows[row]);
        }
    }

    // Whether an f-string opens before `offset`: a triple-quoted one
    // anywhere, a single-quoted one on the joined line of `offset`.
    bool may_hold(std::size_t offset) const {
        offset = std::min(offset, text_.size());
        if (first_triple_ < offset) return true;
        // The row holding `offset`: the last one starting at or before it.
        const auto row = std::upper_bound(rows_.begin(), rows_.end(), offset) - 1;
        const std::size_t line_start = joined_starts_[static_cast<std::size_t>(row - rows_.begin())];
        const auto opener = std::lower_bound(openers_.begin(), openers_.end(), line_start);
        return opener != openers_.end() && *opener < offset;
    }

private:
    // Whether the line ended by the LF at `feed` ends in a backslash (before
    // a CR, if any).
    bool ends_in_backslash(std::size_t feed) const {
        std::size_t end = feed;
        if (end > 0 && text_[end - 1] == '\r') --end;
        return end > 0 && text_[end - 1] == '\\';
    }

    std::string_view text_;
    const std::vector<std::size_t>& rows_;
    std::vector<std::size_t> openers_;  // in text order
    std::size_t first_triple_ = std::string_view::npos;
    std::vector<std::size_t> joined_starts_;  // by row
};

std::size_t offset_of(const std::vector<std::size_t>& rows, std::string_view text, const BytePosition& position) {
    if (position.line >= rows.size()) return text.size();
    return std::min(rows[position.line] + position.byte_column, text.size());
}

bool holds(TSNode node, const ByteRange& range) {
    const ByteRange own = node_range(node);
    return own.start <= range.start && range.end <= own.end;
}

// The quotes of a `string` node that is an f-string, read from its
// `string_start` (prefix letters, then the opening quotes); none for any
// other string.
std::optional<StringQuotes> fstring_quotes(TSNode string, std::string_view source) {
    if (ts_node_child_count(string) == 0) return std::nullopt;
    const TSNode start = ts_node_child(string, 0);
    if (!kind_is(start, "string_start")) return std::nullopt;
    const std::string_view text = node_text(start, source);
    std::size_t i = 0;
    bool format = false;
    while (i < text.size() && is_prefix_letter(text[i])) format |= is_f(text[i++]);
    const std::string_view quotes = text.substr(i);
    if (!format || quotes.empty() || !is_quote(quotes.front())) return std::nullopt;
    return StringQuotes{quotes.front(), quotes.size() == 3};
}

// Moves `cursor` from the node it is on to the child holding all of
// `range`; false when no child does.
bool goto_child_holding(TSTreeCursor* cursor, const ByteRange& range) {
    const TSPoint start{range.start.line, range.start.byte_column};
    // The first child that ends after the range's start.
    if (ts_tree_cursor_goto_first_child_for_point(cursor, start) < 0) return false;
    do {
        const TSNode child = ts_tree_cursor_current_node(cursor);
        if (holds(child, range)) return true;
        if (node_range(child).start > range.start) return false;
    } while (ts_tree_cursor_goto_next_sibling(cursor));
    return false;
}

// The f-strings on the path from the root down to the smallest node holding
// `range` whose replacement fields hold it. A single descent: only nodes
// holding the range are entered, so no stack is needed.
std::vector<StringQuotes> fstrings_holding(TSTreeCursor* cursor, TSNode root, const ByteRange& range,
                                           std::string_view source) {
    std::vector<StringQuotes> found;
    if (!holds(root, range)) return found;
    ts_tree_cursor_reset(cursor, root);
    // The nearest string above: its quotes when it is an f-string, and
    // whether it was counted (a format specifier's field is inside a field).
    std::optional<StringQuotes> string_quotes;
    bool counted = false;
    do {
        const TSNode node = ts_tree_cursor_current_node(cursor);
        if (kind_is(node, "string")) {
            string_quotes = fstring_quotes(node, source);
            counted = false;
        } else if (string_quotes && !counted &&
                   (kind_is(node, "interpolation") || kind_is(node, "format_expression"))) {
            found.push_back(*string_quotes);
            counted = true;
        }
    } while (goto_child_holding(cursor, range));
    return found;
}

// Adds to `from_tree`, the f-strings the tree shows around a place, those
// the byte scan finds open there (`scanned`). When the tree's are the
// innermost of the scan's, the scan's stand for both; otherwise each kind of
// quotes only the scan found goes first: the limits of both hold.
void add_unclosed(std::vector<StringQuotes>& from_tree, const std::vector<StringQuotes>& scanned) {
    if (scanned.size() > from_tree.size() && std::equal(from_tree.rbegin(), from_tree.rend(), scanned.rbegin())) {
        from_tree = scanned;
        return;
    }
    for (auto quotes = scanned.rbegin(); quotes != scanned.rend(); ++quotes) {
        if (std::find(from_tree.begin(), from_tree.end(), *quotes) == from_tree.end()) {
            from_tree.insert(from_tree.begin(), *quotes);
        }
    }
}

}  // namespace

bool may_be_in_fstring(std::string_view text, std::size_t offset) {
    const std::vector<std::size_t> rows = row_starts(text);
    return FstringOpeners(text, rows).may_hold(offset);
}

std::vector<std::vector<StringQuotes>> fstrings_around(std::string_view source, std::span<const ByteRange> ranges) {
    std::vector<std::vector<StringQuotes>> answers(ranges.size());
    // may_be_in_fstring for each range, the text read for it once.
    const std::vector<std::size_t> rows = row_starts(source);
    const FstringOpeners openers(source, rows);
    std::vector<bool> asked(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        asked[i] = openers.may_hold(offset_of(rows, source, ranges[i].start));
    }
    if (std::find(asked.begin(), asked.end(), true) == asked.end()) return answers;
    SyntaxTree tree = parse_syntax_tree(tree_sitter_python(), source, "tree-sitter-python load");
    if (!tree) return answers;
    const TSNode root = ts_tree_root_node(tree.get());
    TreeCursor cursor(root);
    const bool has_errors = ts_node_has_error(root);
    std::vector<std::size_t> scanned;  // the asked ranges, when the tree has errors
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (!asked[i]) continue;
        answers[i] = fstrings_holding(cursor.get(), root, ranges[i], source);
        if (has_errors) {
            scanned.push_back(i);
            offsets.push_back(offset_of(rows, source, ranges[i].start));
        }
    }
    // A tree without errors holds every f-string whole. With errors, one
    // whose closing quote is not typed yet may be missing from it (it shows
    // as an error holding the opening quotes and the fields), and the byte
    // scan finds it.
    const std::vector<std::vector<StringQuotes>> open = fstrings_open_at(source, offsets);
    for (std::size_t k = 0; k < scanned.size(); ++k) add_unclosed(answers[scanned[k]], open[k]);
    return answers;
}

}  // namespace vorlane
