/*
 * Converts between message values and the literal text written at Python and Jinja2 call sites.
 * is_complete_literal and decode_new_name decide whether a typed name is a literal and read its
 * value through the extractors' parsers. write_call_literal and write_literal_content go the other
 * way: they read the old literal's prefix and quotes via python_style or jinja_quote, then escape
 * the value or, for Python raw literals, write it as is when it fits. write_trans_body builds a
 * Jinja2 trans block body from a value, turning placeholders into prints and keeping the old
 * body's surrounding blanks.
 */
#include "features/rename/call_literal.h"

#include "extract/jinja_extractor.h"
#include "extract/python_extractor.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

bool is_python_prefix_letter(char c) { return c == 'r' || c == 'R' || c == 'u' || c == 'U'; }

// The delimiter a literal body starts with: a triple quote, or one quote.
std::string_view opening_delimiter(std::string_view rest) {
    // Triple quotes are tested first so that `"""` is not read as an empty `""` followed by a
    // stray quote.
    if (rest.starts_with("\"\"\"")) return rest.substr(0, 3);
    if (rest.starts_with("'''")) return rest.substr(0, 3);
    if (rest.starts_with('"') || rest.starts_with('\'')) return rest.substr(0, 1);
    return {};
}

// Whether `rest` is `delimiter`, a body, `delimiter` and nothing more. A
// backslash always takes the next character along (also in raw literals:
// there it keeps both, but still cannot end the literal); a single-quoted
// body holds no unescaped line break.
bool closes_exactly_at_end(std::string_view rest, std::string_view delimiter, bool line_breaks_allowed) {
    std::size_t i = delimiter.size();
    while (i < rest.size()) {
        const char c = rest[i];
        if (c == '\\') {
            // A backslash as the last byte has nothing to take along, so the literal cannot close.
            if (i + 1 >= rest.size()) return false;
            i += 2;
            continue;
        }
        // The first unescaped delimiter must also be the end. For `'a'b`, the quote at 2 gives 2 +
        // 1 != 4, so the answer is false.
        if (rest.substr(i).starts_with(delimiter)) return i + delimiter.size() == rest.size();
        if (!line_breaks_allowed && (c == '\n' || c == '\r')) return false;
        ++i;
    }
    return false;
}

struct PythonStyle {
    std::string prefix;  // the literal's prefix letters as written
    std::string_view delimiter = "\"";
};

PythonStyle python_style(std::string_view literal) {
    PythonStyle style;
    std::size_t i = 0;
    while (i < literal.size() && i < 2 && is_python_prefix_letter(literal[i])) ++i;
    const std::string_view delimiter = opening_delimiter(literal.substr(i));
    // Without a recognisable quote the prefix letters are dropped as well, and the default
    // double-quoted style is used.
    if (delimiter.empty()) return style;
    style.prefix = std::string(literal.substr(0, i));
    style.delimiter = delimiter;
    return style;
}

// Any r or R in the prefix makes the literal raw, whatever other letter comes with it.
bool is_raw_prefix(std::string_view prefix) { return prefix.find_first_of("rR") != std::string_view::npos; }

// Whether a raw literal with this delimiter reads back as exactly `value`.
bool raw_literal_holds(std::string_view value, std::string_view delimiter) {
    const char quote = delimiter.front();
    // A raw body cannot escape CR or NUL, so such values are refused here and the caller escapes
    // instead.
    if (value.find('\r') != std::string_view::npos || value.find('\0') != std::string_view::npos) return false;
    // A trailing backslash would take the closing quote along and leave the literal open.
    if (value.ends_with('\\')) return false;
    if (delimiter.size() == 1) {
        return value.find(quote) == std::string_view::npos && value.find('\n') == std::string_view::npos;
    }
    // In a triple-quoted raw literal a value ending in the quote would merge with the closing
    // delimiter. For example, `a"` would give `"""a""""`, which closes one quote early.
    return value.find(delimiter) == std::string_view::npos && !value.ends_with(quote);
}

// Escapes backslash, `quote`, LF, CR, tab and (with `escape_nul`) NUL.
std::string escaped_body(std::string_view value, char quote, bool escape_nul) {
    std::string out;
    out.reserve(value.size() + 2);
    for (const char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0':
                if (escape_nul) {
                    // Only Python escapes NUL; Jinja literals get the byte as it is.
                    out += "\\0";
                } else {
                    out += c;
                }
                break;
            default:
                // Only the delimiter's quote is escaped. The value it's between double quotes
                // stays `"it's"`.
                if (c == quote) out += '\\';
                out += c;
                break;
        }
    }
    return out;
}

std::optional<std::string> python_literal_content(const PythonStyle& style, std::string_view value) {
    // For a triple delimiter its first character is the quote, so each single occurrence of that
    // quote is escaped.
    if (!is_raw_prefix(style.prefix)) return escaped_body(value, style.delimiter.front(), true);
    if (raw_literal_holds(value, style.delimiter)) return std::string(value);
    return std::nullopt;
}

std::string write_python_literal(std::string_view old_literal, std::string_view value) {
    PythonStyle style = python_style(old_literal);
    std::optional<std::string> content = python_literal_content(style, value);
    if (!content) {
        // The retry is never raw and so always yields content, which the dereference below relies
        // on. For example, r'…' with value `a\` becomes 'a\\'.
        std::erase_if(style.prefix, [](char c) { return c == 'r' || c == 'R'; });
        content = python_literal_content(style, value);
    }
    std::string out = style.prefix;
    out += style.delimiter;
    out += *content;
    out += style.delimiter;
    return out;
}

char jinja_quote(std::string_view old_literal) { return old_literal.starts_with('\'') ? '\'' : '"'; }

std::string write_jinja_literal(std::string_view old_literal, std::string_view value) {
    const char quote = jinja_quote(old_literal);
    std::string out(1, quote);
    out += escaped_body(value, quote, false);
    out += quote;
    return out;
}

bool is_identifier_start(char c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_identifier_char(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9'); }

// The length of a "%(name)s" placeholder at the start of `text`; 0 for none.
std::size_t placeholder_length(std::string_view text) {
    // The shortest placeholder, "%(a)s", is 5 bytes, and the name must start with a letter or
    // underscore.
    if (!text.starts_with("%(") || text.size() < 5 || !is_identifier_start(text[2])) return 0;
    std::size_t i = 3;
    while (i < text.size() && is_identifier_char(text[i])) ++i;
    // For "%(name)s x", the loop stops at 7 and the length is 9; "%(name)d" gives 0.
    if (text.substr(i).starts_with(")s")) return i + 2;
    return 0;
}

bool has_placeholder(std::string_view text) {
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
        if (placeholder_length(text.substr(i)) > 0) return true;
    }
    return false;
}

bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

bool is_complete_literal(std::string_view text, SourceKind kind) {
    // Text that is not valid UTF-8 is never a literal, so decode_new_name keeps it as typed.
    if (!is_valid_utf8(text)) return false;
    if (kind == SourceKind::Jinja) {
        if (!text.starts_with('"') && !text.starts_with('\'')) return false;
        // Jinja literals may span lines, so line breaks are allowed in both quote kinds.
        return closes_exactly_at_end(text, text.substr(0, 1), true);
    }
    std::size_t i = 0;
    while (i < text.size() && i < 2 && is_python_prefix_letter(text[i])) ++i;
    const std::string_view prefix = text.substr(0, i);
    // Python 3 takes one letter at most from these (u and r do not combine).
    if (prefix.size() > 1) return false;
    const std::string_view rest = text.substr(i);
    const std::string_view delimiter = opening_delimiter(rest);
    if (delimiter.empty()) return false;
    // Unescaped line breaks are allowed only in triple-quoted literals.
    return closes_exactly_at_end(rest, delimiter, delimiter.size() == 3);
}

std::string decode_new_name(std::string_view new_name, SourceKind kind) {
    if (!is_complete_literal(new_name, kind)) return std::string(new_name);
    const auto value = kind == SourceKind::Jinja ? parse_jinja_string(new_name) : parse_python_string(new_name);
    // If the parser rejects the literal anyway, the typed text is used as is.
    return value ? *value : std::string(new_name);
}

std::string write_call_literal(std::string_view old_literal, std::string_view value, SourceKind kind) {
    return kind == SourceKind::Jinja ? write_jinja_literal(old_literal, value)
                                     : write_python_literal(old_literal, value);
}

std::optional<std::string> write_literal_content(std::string_view old_literal, std::string_view value,
                                                 SourceKind kind) {
    // Jinja content is always escaped, so this branch never answers none.
    if (kind == SourceKind::Jinja) return escaped_body(value, jinja_quote(old_literal), false);
    return python_literal_content(python_style(old_literal), value);
}

Result<std::string, TransBodyRefusal> write_trans_body(std::string_view old_body, std::string_view value,
                                                       bool plural_prints) {
    using Written = Result<std::string, TransBodyRefusal>;
    // Variables make "%" meaningful in the body, which changes how "%" in the value is written.
    const bool has_variables = plural_prints || has_placeholder(value);
    // The body as text pieces and placeholders.
    std::string body;
    std::string piece;  // the text since the last placeholder
    const auto piece_is_writable = [&](bool followed_by_tag) {
        for (const std::string_view tag : {"{{", "{%", "{#"}) {
            if (piece.find(tag) != std::string::npos) return false;
        }
        // A brace right before "{{ name }}" or the closing tag would open a tag.
        return !(followed_by_tag && piece.ends_with('{'));
    };
    for (std::size_t i = 0; i < value.size();) {
        if (const std::size_t length = placeholder_length(value.substr(i))) {
            if (!piece_is_writable(true)) return Written::err(TransBodyRefusal::TagInText);
            body += piece;
            piece.clear();
            body += "{{ ";
            // The name lies between "%(" and ")s": for "%(name)s" the length is 8, so 8 − 4 = 4
            // bytes from i + 2 give "name".
            body += value.substr(i + 2, length - 4);
            body += " }}";
            i += length;
        } else if (has_variables && value[i] == '%') {
            // With variables, "50%% off" becomes "50% off", while a lone "%" is refused. Without
            // variables, "%" goes to the else branch and is copied as is.
            if (!value.substr(i).starts_with("%%")) return Written::err(TransBodyRefusal::SinglePercent);
            piece += '%';
            i += 2;
        } else {
            piece += value[i];
            ++i;
        }
    }
    std::size_t lead = 0;
    while (lead < old_body.size() && is_ascii_blank(old_body[lead])) ++lead;
    std::size_t trail = old_body.size();
    while (trail > lead && is_ascii_blank(old_body[trail - 1])) --trail;
    const bool trailing_blank = trail < old_body.size();
    // The last piece touches the closing tag only when the old body has no trailing blank, so only
    // then must it not end in "{".
    if (!piece_is_writable(!trailing_blank)) return Written::err(TransBodyRefusal::TagInText);
    body += piece;
    std::string out(old_body.substr(0, lead));
    out += body;
    out += old_body.substr(trail);
    return Written::ok(std::move(out));
}

}  // namespace vorlane
