#include "extract/python_extractor.h"

#include "extract/call_arguments.h"
#include "extract/syntax_tree.h"
#include "util/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vorlane {

namespace {

// The grammar's node kinds this extractor looks at, as bits.
enum Kind : std::uint16_t {
    kCall = 1u << 0,
    kString = 1u << 1,
    kConcatenatedString = 1u << 2,
    kBinaryOperator = 1u << 3,
    kKeywordArgument = 1u << 4,
    kComment = 1u << 5,
    kLineContinuation = 1u << 6,
    kIdentifier = 1u << 7,
    kAttribute = 1u << 8,
    kArgumentList = 1u << 9,
};

// The node kinds and field names of tree-sitter-python, resolved once to the
// grammar's own numbers: the walk meets every node of the file, and comparing
// numbers costs far less than looking up and comparing kind names. A kind
// holds for a node exactly when the node's type name is that kind's name.
class PythonGrammar {
public:
    PythonGrammar() : language_(tree_sitter_python()) {
        static constexpr std::pair<Kind, const char*> kNames[] = {
            {kCall, "call"},
            {kString, "string"},
            {kConcatenatedString, "concatenated_string"},
            {kBinaryOperator, "binary_operator"},
            {kKeywordArgument, "keyword_argument"},
            {kComment, "comment"},
            {kLineContinuation, "line_continuation"},
            {kIdentifier, "identifier"},
            {kAttribute, "attribute"},
            {kArgumentList, "argument_list"},
        };
        kinds_.assign(ts_language_symbol_count(language_), 0);
        for (TSSymbol symbol = 0; symbol < kinds_.size(); ++symbol) {
            const char* name = ts_language_symbol_name(language_, symbol);
            if (name == nullptr) continue;
            for (const auto& [kind, kind_name] : kNames) {
                if (std::strcmp(name, kind_name) == 0) kinds_[symbol] |= kind;
            }
        }
        function_ = field_id("function");
        arguments_ = field_id("arguments");
        attribute_ = field_id("attribute");
        operator_ = field_id("operator");
    }

    const TSLanguage* language() const { return language_; }

    // Whether the node's type is one of `kinds`.
    bool is(TSNode node, std::uint16_t kinds) const {
        const TSSymbol symbol = ts_node_symbol(node);
        return symbol < kinds_.size() && (kinds_[symbol] & kinds) != 0;
    }

    TSNode function(TSNode call) const { return ts_node_child_by_field_id(call, function_); }
    TSNode arguments(TSNode call) const { return ts_node_child_by_field_id(call, arguments_); }
    TSNode attribute(TSNode node) const { return ts_node_child_by_field_id(node, attribute_); }
    TSNode operator_of(TSNode node) const { return ts_node_child_by_field_id(node, operator_); }

private:
    TSFieldId field_id(std::string_view name) const {
        return ts_language_field_id_for_name(language_, name.data(), static_cast<std::uint32_t>(name.size()));
    }

    const TSLanguage* language_;
    std::vector<std::uint16_t> kinds_;  // by symbol
    TSFieldId function_ = 0;
    TSFieldId arguments_ = 0;
    TSFieldId attribute_ = 0;
    TSFieldId operator_ = 0;
};

const PythonGrammar& python_grammar() {
    static const PythonGrammar grammar;
    return grammar;
}

// Calls `visit` for each named child of `node`, in order, moving `cursor`
// (reused, so that no cursor is allocated per call).
template <typename Visit>
void for_each_named_child(TSTreeCursor* cursor, TSNode node, Visit&& visit) {
    ts_tree_cursor_reset(cursor, node);
    if (!ts_tree_cursor_goto_first_child(cursor)) return;
    do {
        TSNode child = ts_tree_cursor_current_node(cursor);
        if (ts_node_is_named(child)) visit(child);
    } while (ts_tree_cursor_goto_next_sibling(cursor));
}

// What one extraction needs besides the text: the grammar's numbers, the
// keywords, and a cursor each for the arguments of a call and for the parts
// of a concatenation (which is read while its call's arguments are walked).
struct CallVisitor {
    const PythonGrammar& grammar;
    std::string_view source;
    const KeywordMap& keywords;
    TSTreeCursor* argument_cursor;
    TSTreeCursor* part_cursor;

    CallArgument classify_concatenation(TSNode node) const {
        const ByteRange range = node_range(node);
        std::string joined;
        std::optional<ExtractIssue> failure;
        for_each_named_child(part_cursor, node, [&](TSNode part) {
            if (failure || grammar.is(part, kComment | kLineContinuation)) return;
            if (!grammar.is(part, kString)) {
                failure = ExtractIssue::NonConstantId;
                return;
            }
            const std::string_view text = node_text(part, source);
            if (auto value = parse_python_string(text)) {
                joined += *value;
            } else {
                failure = classify_nonliteral_string(text);
            }
        });
        if (failure) return NonConstantArgument{*failure, range};
        return ConcatenationArgument{std::move(joined), range};
    }

    CallArgument classify_argument(TSNode node) const {
        const ByteRange range = node_range(node);
        if (grammar.is(node, kString)) {
            const std::string_view text = node_text(node, source);
            if (auto value = parse_python_string(text)) return LiteralArgument{std::move(*value), range};
            return NonConstantArgument{classify_nonliteral_string(text), range};
        }
        if (grammar.is(node, kConcatenatedString)) return classify_concatenation(node);
        if (grammar.is(node, kCall)) {
            const TSNode function = grammar.function(node);
            if (!ts_node_is_null(function) && grammar.is(function, kAttribute)) {
                const TSNode method = grammar.attribute(function);
                if (!ts_node_is_null(method) && node_text(method, source) == "format") {
                    return NonConstantArgument{ExtractIssue::FormatBeforeCall, range};
                }
            }
            return NonConstantArgument{ExtractIssue::NonConstantId, range};
        }
        if (grammar.is(node, kBinaryOperator)) {
            const TSNode op = grammar.operator_of(node);
            if (!ts_node_is_null(op) && node_text(op, source) == "%") {
                return NonConstantArgument{ExtractIssue::FormatBeforeCall, range};
            }
            return NonConstantArgument{ExtractIssue::NonConstantId, range};
        }
        return NonConstantArgument{ExtractIssue::NonConstantId, range};
    }

    std::optional<std::string_view> called_name(TSNode function) const {
        std::string_view name;
        if (grammar.is(function, kIdentifier)) {
            name = node_text(function, source);
        } else if (grammar.is(function, kAttribute)) {
            const TSNode attribute = grammar.attribute(function);
            if (ts_node_is_null(attribute)) return std::nullopt;
            name = node_text(attribute, source);
        } else {
            return std::nullopt;
        }
        if (!is_valid_utf8(name)) return std::nullopt;
        return name;
    }

    std::optional<ExtractedCall> visit(TSNode call) const {
        const TSNode function = grammar.function(call);
        if (ts_node_is_null(function)) return std::nullopt;
        const auto name = called_name(function);
        if (!name) return std::nullopt;
        const auto kind = keyword_kind(*name, keywords);
        if (!kind) return std::nullopt;
        const TSNode arguments = grammar.arguments(call);
        if (ts_node_is_null(arguments)) return std::nullopt;

        std::vector<CallArgument> classified;
        if (grammar.is(arguments, kArgumentList)) {
            for_each_named_child(argument_cursor, arguments, [&](TSNode argument) {
                if (!grammar.is(argument, kKeywordArgument | kComment | kLineContinuation)) {
                    classified.push_back(classify_argument(argument));
                }
            });
        } else {
            // `_(x for x in y)`: the generator expression is the one argument.
            classified.push_back(NonConstantArgument{ExtractIssue::NonConstantId, node_range(arguments)});
        }
        return map_call_arguments(node_range(call), *kind, std::move(classified));
    }
};

// Byte offsets at which a keyword may be written: every "_" and every
// "gettext" (each built-in keyword holds one of the two) and every occurrence
// of a configured name. A call yields a record only when its called name's
// text is a keyword, so that name's range holds one of these offsets; and a
// node's range holds the ranges of all nodes below it. A node whose range
// holds none of them therefore has no record at or below it, and the walk
// need not enter it.
class KeywordMarks {
public:
    KeywordMarks(std::string_view source, const KeywordMap& keywords) {
        for (std::size_t at = source.find('_'); at != std::string_view::npos; at = source.find('_', at + 1)) {
            marks_.push_back(static_cast<std::uint32_t>(at));
        }
        add(source, "gettext");
        for (const auto& entry : keywords) {
            // An empty name matches a node with no text anywhere.
            if (entry.first.empty()) everywhere_ = true;
            add(source, entry.first);
        }
        std::sort(marks_.begin(), marks_.end());
    }

    // Whether some offset lies in [start, end). The walk asks in pre-order,
    // where starts never decrease, so the search goes on from the last
    // answer; a smaller start searches again from the beginning.
    bool within(std::uint32_t start, std::uint32_t end) {
        if (everywhere_) return true;
        if (start < last_start_) {
            next_ = static_cast<std::size_t>(std::lower_bound(marks_.begin(), marks_.end(), start) - marks_.begin());
        } else {
            while (next_ < marks_.size() && marks_[next_] < start) ++next_;
        }
        last_start_ = start;
        return next_ < marks_.size() && marks_[next_] < end;
    }

private:
    void add(std::string_view source, std::string_view name) {
        if (name.empty()) return;
        for (std::size_t at = source.find(name); at != std::string_view::npos; at = source.find(name, at + 1)) {
            marks_.push_back(static_cast<std::uint32_t>(at));
        }
    }

    bool everywhere_ = false;
    std::vector<std::uint32_t> marks_;  // sorted
    std::size_t next_ = 0;  // first mark not below the last start asked for
    std::uint32_t last_start_ = 0;
};

// The records of `node` and the nodes below it, in pre-order; with `marks`,
// nodes that cannot hold a keyword call are not entered.
void walk_calls(TSNode node, std::string_view source, const KeywordMap& keywords, KeywordMarks* marks,
                std::vector<ExtractedCall>& out) {
    const PythonGrammar& grammar = python_grammar();
    TreeCursor arguments(node);
    TreeCursor parts(node);
    const CallVisitor visitor{grammar, source, keywords, arguments.get(), parts.get()};
    // Calls nested in arguments come after their outer call (pre-order).
    walk_named_preorder(node, [&](TSNode current) {
        if (marks != nullptr && !marks->within(ts_node_start_byte(current), ts_node_end_byte(current))) return false;
        if (grammar.is(current, kCall)) {
            if (auto record = visitor.visit(current)) out.push_back(std::move(*record));
        }
        return true;
    });
}

}  // namespace

std::vector<ExtractedCall> extract_python(std::string_view source, const KeywordMap& keywords) {
    std::vector<ExtractedCall> calls;
    SyntaxTree tree = parse_syntax_tree(python_grammar().language(), source, "tree-sitter-python load");
    if (!tree) return calls;
    KeywordMarks marks(source, keywords);
    walk_calls(ts_tree_root_node(tree.get()), source, keywords, &marks, calls);
    return calls;
}

std::vector<ExtractedCall> extract_python_full_walk(std::string_view source, const KeywordMap& keywords) {
    std::vector<ExtractedCall> calls;
    SyntaxTree tree = parse_syntax_tree(python_grammar().language(), source, "tree-sitter-python load");
    if (!tree) return calls;
    walk_calls(ts_tree_root_node(tree.get()), source, keywords, nullptr, calls);
    return calls;
}

std::optional<std::string> parse_python_string(std::string_view text) {
    if (text.empty() || !is_valid_utf8(text)) return std::nullopt;
    bool raw = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 'r' || c == 'R') {
            raw = true;
        } else if (c == 'u' || c == 'U') {
            continue;
        } else if (c == 'b' || c == 'B' || c == 'f' || c == 'F') {
            return std::nullopt;
        } else {
            break;
        }
    }
    if (i == text.size()) return std::nullopt;

    const std::string_view rest = text.substr(i);
    std::string_view delimiter;
    if (rest.starts_with("\"\"\"")) {
        delimiter = "\"\"\"";
    } else if (rest.starts_with("'''")) {
        delimiter = "'''";
    } else if (rest.starts_with('"')) {
        delimiter = "\"";
    } else if (rest.starts_with('\'')) {
        delimiter = "'";
    } else {
        return std::nullopt;
    }
    if (rest.size() < 2 * delimiter.size() || !rest.ends_with(delimiter)) return std::nullopt;

    const std::string_view content = rest.substr(delimiter.size(), rest.size() - 2 * delimiter.size());
    if (raw) return std::string(content);
    return unescape_python_string(content);
}

ExtractIssue classify_nonliteral_string(std::string_view text) {
    if (!is_valid_utf8(text)) return ExtractIssue::NonConstantId;
    const auto lower = [&](std::size_t i) {
        const char c = text[i];
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (!text.empty() && lower(0) == 'f') return ExtractIssue::FstringInCall;
    if (text.size() >= 2 && lower(0) == 'r' && lower(1) == 'f') return ExtractIssue::FstringInCall;
    return ExtractIssue::NonConstantId;
}

std::string unescape_python_string(std::string_view content) {
    std::string out;
    out.reserve(content.size());
    const auto skip_blanks = [&](std::size_t i) {
        while (i < content.size() && (content[i] == ' ' || content[i] == '\t')) ++i;
        return i;
    };
    std::size_t i = 0;
    while (i < content.size()) {
        const char c = content[i];
        if (c != '\\' || i + 1 == content.size()) {
            out += c;
            ++i;
            continue;
        }
        const char next = content[i + 1];
        i += 2;
        switch (next) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case '0': out += '\0'; break;
            case '\n': i = skip_blanks(i); break;
            case '\r':
                if (i < content.size() && content[i] == '\n') ++i;
                i = skip_blanks(i);
                break;
            default:
                out += '\\';
                out += next;
                break;
        }
    }
    return out;
}

}  // namespace vorlane
