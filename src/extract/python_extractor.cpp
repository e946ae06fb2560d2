#include "extract/python_extractor.h"

#include "extract/call_arguments.h"
#include "extract/syntax_tree.h"
#include "util/utf8.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" const TSLanguage* tree_sitter_python(void);

namespace vorlane {

namespace {

// Calls `visit` for each named child of `node`, in order.
template <typename Visit>
void for_each_named_child(TSNode node, Visit&& visit) {
    TreeCursor cursor(node);
    if (!ts_tree_cursor_goto_first_child(cursor.get())) return;
    do {
        TSNode child = ts_tree_cursor_current_node(cursor.get());
        if (ts_node_is_named(child)) visit(child);
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
}

bool is_skipped_argument(TSNode node) {
    return kind_is(node, "keyword_argument") || kind_is(node, "comment") || kind_is(node, "line_continuation");
}

CallArgument classify_concatenation(TSNode node, std::string_view source) {
    const Range range = node_range(node);
    std::string joined;
    std::optional<ExtractIssue> failure;
    for_each_named_child(node, [&](TSNode part) {
        if (failure || kind_is(part, "comment") || kind_is(part, "line_continuation")) return;
        if (!kind_is(part, "string")) {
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

CallArgument classify_argument(TSNode node, std::string_view source) {
    const Range range = node_range(node);
    if (kind_is(node, "string")) {
        const std::string_view text = node_text(node, source);
        if (auto value = parse_python_string(text)) return LiteralArgument{std::move(*value), range};
        return NonConstantArgument{classify_nonliteral_string(text), range};
    }
    if (kind_is(node, "concatenated_string")) return classify_concatenation(node, source);
    if (kind_is(node, "call")) {
        const TSNode function = field(node, "function");
        if (!ts_node_is_null(function) && kind_is(function, "attribute")) {
            const TSNode method = field(function, "attribute");
            if (!ts_node_is_null(method) && node_text(method, source) == "format") {
                return NonConstantArgument{ExtractIssue::FormatBeforeCall, range};
            }
        }
        return NonConstantArgument{ExtractIssue::NonConstantId, range};
    }
    if (kind_is(node, "binary_operator")) {
        const TSNode op = field(node, "operator");
        if (!ts_node_is_null(op) && node_text(op, source) == "%") {
            return NonConstantArgument{ExtractIssue::FormatBeforeCall, range};
        }
        return NonConstantArgument{ExtractIssue::NonConstantId, range};
    }
    return NonConstantArgument{ExtractIssue::NonConstantId, range};
}

std::optional<std::string_view> called_name(TSNode function, std::string_view source) {
    std::string_view name;
    if (kind_is(function, "identifier")) {
        name = node_text(function, source);
    } else if (kind_is(function, "attribute")) {
        const TSNode attribute = field(function, "attribute");
        if (ts_node_is_null(attribute)) return std::nullopt;
        name = node_text(attribute, source);
    } else {
        return std::nullopt;
    }
    if (!is_valid_utf8(name)) return std::nullopt;
    return name;
}

}  // namespace

std::vector<ExtractedCall> extract_python(std::string_view source, const KeywordMap& keywords) {
    std::vector<ExtractedCall> calls;
    SyntaxTree tree = parse_syntax_tree(tree_sitter_python(), source, "tree-sitter-python load");
    if (!tree) return calls;
    walk_python_tree(ts_tree_root_node(tree.get()), source, keywords, calls);
    return calls;
}

void walk_python_tree(TSNode node, std::string_view source, const KeywordMap& keywords,
                      std::vector<ExtractedCall>& out) {
    // Calls nested in arguments come after their outer call (pre-order).
    walk_named_preorder(node, [&](TSNode current) {
        if (kind_is(current, "call")) {
            if (auto record = visit_python_call(current, source, keywords)) out.push_back(std::move(*record));
        }
        return true;
    });
}

std::optional<ExtractedCall> visit_python_call(TSNode call, std::string_view source, const KeywordMap& keywords) {
    const TSNode function = field(call, "function");
    if (ts_node_is_null(function)) return std::nullopt;
    const auto name = called_name(function, source);
    if (!name) return std::nullopt;
    const auto kind = keyword_kind(*name, keywords);
    if (!kind) return std::nullopt;
    const TSNode arguments = field(call, "arguments");
    if (ts_node_is_null(arguments)) return std::nullopt;

    std::vector<CallArgument> classified;
    if (kind_is(arguments, "argument_list")) {
        for_each_named_child(arguments, [&](TSNode argument) {
            if (!is_skipped_argument(argument)) classified.push_back(classify_argument(argument, source));
        });
    } else {
        // `_(x for x in y)`: the generator expression is the one argument.
        classified.push_back(NonConstantArgument{ExtractIssue::NonConstantId, node_range(arguments)});
    }
    return map_call_arguments(node_range(call), *kind, classified);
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
