#include "extract/jinja_extractor.h"

#include "extract/call_arguments.h"
#include "extract/syntax_tree.h"
#include "util/unicode.h"
#include "util/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace vorlane {

namespace {

// Appends the records found at and below `node`. Prints and trans blocks are
// not entered; any other node's named children are. Walks iteratively, so a
// deeply nested tree cannot exhaust the stack.
void walk_jinja_tree(TSNode node, std::string_view source, const KeywordMap& keywords, std::vector<ExtractedCall>& out);

// The first `function_call` or `method_call` at or below `node` (pre-order,
// named nodes only), whatever its name.
std::optional<TSNode> find_jinja_call(TSNode node);

// The call's positional arguments in order: a `string` that parses is a
// literal, one that does not is unreadable, anything else is non-constant.
// A run of adjacent literals is joined into the argument it starts, as
// Jinja2 joins it: a run ending in a `string` argument is a concatenation
// (unreadable when one of its literals does not parse), and an expression
// that starts with the run is non-constant over the whole argument.
std::vector<CallArgument> jinja_call_arguments(TSNode call, std::string_view source);

// The record of a call node of the given kind.
ExtractedCall jinja_call_record(TSNode call, KeywordKind kind, const std::vector<CallArgument>& arguments);

// How Jinja2 reads one part of a trans block (the singular or the plural).
struct TransPart {
    // Whether the block has variables: then Jinja2 writes every "%" of the
    // text as "%%", in both parts, since the translation is %-formatted.
    bool escape_percent = false;
    // Whether the tag before the part ends in "-%}" and the tag after it
    // begins with "{%-": the whitespace next to them is not part of the text.
    bool strip_start = false;
    bool strip_end = false;
};

// The message text of a run of trans block children: text as written (with
// "%" doubled when the block has variables, and without the whitespace that
// a "-" of the tag beside it strips), a print of a plain name as "%(name)s",
// any other print as its whole text, everything else nothing; then every run
// of whitespace becomes one space and the ends are trimmed.
std::string trans_body_text(std::span<const TSNode> nodes, std::string_view source, const TransPart& part);

std::vector<TSNode> named_children(TSNode node) {
    std::vector<TSNode> children;
    TreeCursor cursor(node);
    if (!ts_tree_cursor_goto_first_child(cursor.get())) return children;
    do {
        const TSNode child = ts_tree_cursor_current_node(cursor.get());
        if (ts_node_is_named(child)) children.push_back(child);
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
    return children;
}

std::optional<KeywordKind> called_keyword(TSNode call, std::string_view source, const KeywordMap& keywords) {
    const TSNode name = field(call, kind_is(call, "function_call") ? "name" : "method");
    if (ts_node_is_null(name)) return std::nullopt;
    const std::string_view text = node_text(name, source);
    if (!is_valid_utf8(text)) return std::nullopt;
    return keyword_kind(text, keywords);
}

std::optional<ExtractedCall> print_record(TSNode print, std::string_view source, const KeywordMap& keywords) {
    const auto call = find_jinja_call(print);
    if (!call) return std::nullopt;
    const auto kind = called_keyword(*call, source, keywords);
    if (!kind) return std::nullopt;
    return jinja_call_record(*call, *kind, jinja_call_arguments(*call, source));
}

// Whether a tag's opening delimiter is "{{-" or "{%-", which strips the
// whitespace right before the tag.
bool strips_before(TSNode tag, std::string_view source) {
    if (ts_node_child_count(tag) == 0) return false;
    const TSNode begin = ts_node_child(tag, 0);
    if (!kind_is(begin, "print_begin") && !kind_is(begin, "statement_begin")) return false;
    const std::string_view text = node_text(begin, source);
    return text.size() == 3 && text.back() == '-';
}

// Whether a tag's closing delimiter is "-}}" or "-%}", which strips the
// whitespace right after the tag. The delimiter's token may start with the
// blanks before it.
bool strips_after(TSNode tag, std::string_view source) {
    const std::uint32_t count = ts_node_child_count(tag);
    if (count == 0) return false;
    const TSNode end = ts_node_child(tag, count - 1);
    if (!kind_is(end, "print_end") && !kind_is(end, "statement_end")) return false;
    const std::string_view text = node_text(end, source);
    return text.size() >= 3 && text[text.size() - 3] == '-';
}

std::optional<ExtractedCall> trans_record(TSNode statement, std::string_view source) {
    const std::vector<TSNode> children = named_children(statement);
    if (children.empty() || !kind_is(children.front(), "trans_open")) return std::nullopt;

    ExtractedCall record;
    record.range = node_range(statement);
    const TSNode context = field(children.front(), "context");
    if (!ts_node_is_null(context)) record.msgctxt = parse_jinja_string(node_text(context, source));

    std::optional<std::size_t> pluralize;
    std::size_t close = children.size();
    for (std::size_t i = 1; i < children.size(); ++i) {
        if (!pluralize && kind_is(children[i], "pluralize_clause")) pluralize = i;
        if (kind_is(children[i], "trans_close")) {
            close = i;
            break;
        }
    }

    const std::span<const TSNode> all(children);
    const std::size_t body_end = pluralize ? *pluralize : close;
    const std::span<const TSNode> body = all.subspan(1, body_end - 1);
    const bool has_close = close < children.size();
    // Jinja2 counts the names printed in either part; names only assigned
    // in the opening tag do not make the block one with variables.
    const bool escape_percent = std::any_of(all.begin() + 1, all.begin() + static_cast<std::ptrdiff_t>(close),
                                            [](TSNode child) { return kind_is(child, "print"); });
    const TransPart singular{escape_percent, strips_after(children.front(), source),
                             body_end < children.size() && strips_before(children[body_end], source)};
    record.msgid = trans_body_text(body, source, singular);
    if (!body.empty()) {
        record.msgid_range = ByteRange{node_range(body.front()).start, node_range(body.back()).end};
    }
    if (pluralize) {
        const std::size_t plural_start = *pluralize + 1;
        const std::size_t plural_end = std::max(close, plural_start);
        const TransPart plural{escape_percent, strips_after(children[*pluralize], source),
                               has_close && strips_before(children[close], source)};
        record.msgid_plural = trans_body_text(all.subspan(plural_start, plural_end - plural_start), source, plural);
    }

    const bool plural = pluralize.has_value();
    if (record.msgctxt) {
        record.keyword = plural ? KeywordKind::Npgettext : KeywordKind::Pgettext;
    } else {
        record.keyword = plural ? KeywordKind::Ngettext : KeywordKind::Gettext;
    }
    return record;
}

// The placeholder name of a print inside a trans body: its first direct named
// child that is a plain identifier.
std::optional<std::string_view> placeholder_name(TSNode print, std::string_view source) {
    for (const TSNode child : named_children(print)) {
        if (!kind_is(child, "identifier")) continue;
        const std::string_view text = node_text(child, source);
        if (is_valid_utf8(text)) return text;
    }
    return std::nullopt;
}

// The whitespace that Jinja2's whitespace control strips (Python's `\s` and
// str.strip()): White_Space and the separators U+001C to U+001F.
bool is_stripped_space(char32_t code_point) {
    return is_unicode_white_space(code_point) || (code_point >= 0x1C && code_point <= 0x1F);
}

std::string_view strip_space_start(std::string_view text) {
    std::size_t start = text.size();
    bool found = false;
    for_each_char(text, [&](char32_t code_point, std::size_t offset, std::size_t) {
        if (!found && !is_stripped_space(code_point)) {
            start = offset;
            found = true;
        }
    });
    return text.substr(start);
}

std::size_t stripped_end(std::string_view text) {
    std::size_t end = 0;
    for_each_char(text, [&](char32_t code_point, std::size_t offset, std::size_t length) {
        if (!is_stripped_space(code_point)) end = offset + length;
    });
    return end;
}

// Appends trans body text as Jinja2 reads it into the msgid.
void append_data(std::string& out, std::string_view data, bool escape_percent) {
    if (!escape_percent) {
        out += data;
        return;
    }
    for (const char c : data) {
        out += c;
        if (c == '%') out += '%';
    }
}

}  // namespace

std::vector<ExtractedCall> extract_jinja(std::string_view source, const KeywordMap& keywords) {
    std::vector<ExtractedCall> calls;
    SyntaxTree tree = parse_syntax_tree(tree_sitter_jinja2(), source, "tree-sitter-jinja2 load");
    if (!tree) return calls;
    walk_jinja_tree(ts_tree_root_node(tree.get()), source, keywords, calls);
    return calls;
}

namespace {

void walk_jinja_tree(TSNode node, std::string_view source, const KeywordMap& keywords,
                     std::vector<ExtractedCall>& out) {
    walk_named_preorder(node, [&](TSNode current) {
        if (kind_is(current, "trans_statement")) {
            // Prints inside a trans body are placeholders, never calls.
            if (auto record = trans_record(current, source)) out.push_back(std::move(*record));
            return false;
        }
        if (kind_is(current, "print")) {
            // Only the first call of a print can yield a record.
            if (auto record = print_record(current, source, keywords)) out.push_back(std::move(*record));
            return false;
        }
        return true;
    });
}

std::optional<TSNode> find_jinja_call(TSNode node) {
    std::optional<TSNode> found;
    walk_named_preorder(node, [&](TSNode current) {
        if (found) return false;
        if (kind_is(current, "function_call") || kind_is(current, "method_call")) {
            found = current;
            return false;
        }
        return true;
    });
    return found;
}

// Jinja2 reads adjacent string literals as one, as Python does: `_("a" "b")`
// is `_("ab")`. The grammar has no rule for that; its error recovery keeps
// the last literal of the run as the argument and puts the ones before it
// into an ERROR node right before it, after the "(" or "," that opens the
// argument. Such a node holding nothing but strings is a run of literals;
// an ERROR node holding anything else is left alone.
bool is_literal_run(TSNode node) {
    if (!ts_node_is_error(node)) return false;
    TreeCursor cursor(node);
    if (!ts_tree_cursor_goto_first_child(cursor.get())) return false;
    do {
        const TSNode child = ts_tree_cursor_current_node(cursor.get());
        if (!ts_node_is_named(child) || !kind_is(child, "string")) return false;
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
    return true;
}

bool opens_argument(TSNode node) { return !ts_node_is_null(node) && (kind_is(node, "(") || kind_is(node, ",")); }

// Whether the expression's first token is a string: a run of literals right
// before it joins that string, so `"a" "b" ~ x` reads as `"ab" ~ x`.
bool starts_with_string(TSNode node) {
    while (!kind_is(node, "string")) {
        if (ts_node_child_count(node) == 0) return false;
        node = ts_node_child(node, 0);
    }
    return true;
}

// The joined value of the literals of `run` followed by `last`; none when
// one of them does not parse.
std::optional<std::string> joined_literals(TSNode run, TSNode last, std::string_view source) {
    std::string joined;
    TreeCursor cursor(run);
    ts_tree_cursor_goto_first_child(cursor.get());
    do {
        const auto value = parse_jinja_string(node_text(ts_tree_cursor_current_node(cursor.get()), source));
        if (!value) return std::nullopt;
        joined += *value;
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
    const auto value = parse_jinja_string(node_text(last, source));
    if (!value) return std::nullopt;
    joined += *value;
    return joined;
}

// One positional argument, with the run of literals right before it if any.
CallArgument jinja_argument(TSNode argument, std::optional<TSNode> run, std::string_view source) {
    ByteRange range = node_range(argument);
    if (run && starts_with_string(argument)) {
        range.start = node_range(*run).start;
    } else {
        run.reset();
    }
    if (!kind_is(argument, "string")) return NonConstantArgument{ExtractIssue::NonConstantId, range};
    if (run) {
        auto joined = joined_literals(*run, argument, source);
        if (!joined) return UnreadableArgument{};
        return ConcatenationArgument{std::move(*joined), range};
    }
    auto value = parse_jinja_string(node_text(argument, source));
    if (!value) return UnreadableArgument{};
    return LiteralArgument{std::move(*value), range};
}

std::vector<CallArgument> jinja_call_arguments(TSNode call, std::string_view source) {
    std::vector<CallArgument> arguments;
    TreeCursor cursor(call);
    if (!ts_tree_cursor_goto_first_child(cursor.get())) return arguments;
    TSNode previous{};  // the child before the current one; null at the first
    std::optional<TSNode> run;  // a run of literals right before the current child
    do {
        const TSNode child = ts_tree_cursor_current_node(cursor.get());
        const char* field_name = ts_tree_cursor_current_field_name(cursor.get());
        if (field_name != nullptr && std::strcmp(field_name, "positional_argument") == 0) {
            arguments.push_back(jinja_argument(child, run, source));
        }
        run.reset();
        if (opens_argument(previous) && is_literal_run(child)) run = child;
        previous = child;
    } while (ts_tree_cursor_goto_next_sibling(cursor.get()));
    return arguments;
}

ExtractedCall jinja_call_record(TSNode call, KeywordKind kind, const std::vector<CallArgument>& arguments) {
    return map_call_arguments(node_range(call), kind, arguments);
}

std::string trans_body_text(std::span<const TSNode> nodes, std::string_view source, const TransPart& part) {
    std::string text;
    std::size_t data_start = 0;  // where the text since the last print begins
    bool strip_next = part.strip_start;  // the tag before strips the whitespace after it
    const auto strip_data_end = [&] {
        text.resize(data_start + stripped_end(std::string_view(text).substr(data_start)));
    };
    for (const TSNode node : nodes) {
        if (kind_is(node, "text")) {
            std::string_view data = node_text(node, source);
            if (strip_next) {
                data = strip_space_start(data);
                // Text is cut at every "{": the stripping goes on into the next piece.
                strip_next = data.empty();
            }
            append_data(text, data, part.escape_percent);
        } else if (kind_is(node, "print")) {
            if (strips_before(node, source)) strip_data_end();
            if (const auto name = placeholder_name(node, source)) {
                text += "%(";
                text += *name;
                text += ")s";
            } else {
                text += node_text(node, source);
            }
            data_start = text.size();
            strip_next = strips_after(node, source);
        }
    }
    if (part.strip_end) strip_data_end();
    return collapse_trans_whitespace(text);
}

}  // namespace

std::optional<std::string> parse_jinja_string(std::string_view text) {
    if (text.empty() || !is_valid_utf8(text)) return std::nullopt;
    const char quote = text.front();
    if ((quote != '"' && quote != '\'') || text.size() < 2 || text.back() != quote) return std::nullopt;

    const std::string_view content = text.substr(1, text.size() - 2);
    std::string value;
    value.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c != '\\' || i + 1 == content.size()) {
            value += c;
            continue;
        }
        const char next = content[++i];
        switch (next) {
            case '\\': value += '\\'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case '"': value += '"'; break;
            case '\'': value += '\''; break;
            default:
                value += '\\';
                value += next;
                break;
        }
    }
    return value;
}

std::string collapse_trans_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    for_each_char(text, [&](char32_t code_point, std::size_t offset, std::size_t length) {
        // An invalid byte decodes to U+FFFD, which is no whitespace.
        if (is_unicode_white_space(code_point)) {
            pending_space = !out.empty();
            return;
        }
        if (pending_space) out += ' ';
        pending_space = false;
        out.append(text.substr(offset, length));
    });
    return out;
}

}  // namespace vorlane
