#include "features/rename/field_literal.h"

#include <algorithm>
#include <array>

namespace vorlane {

namespace {

bool is_quote(char c) { return c == '\'' || c == '"'; }
bool is_prefix_letter(char c) { return c == 'r' || c == 'R' || c == 'u' || c == 'U'; }
char other_quote(char quote) { return quote == '"' ? '\'' : '"'; }

std::string delimiter(const StringQuotes& quotes) { return std::string(quotes.triple ? 3 : 1, quotes.quote); }

struct LiteralStyle {
    std::string_view prefix;
    StringQuotes quotes;
};

// The prefix letters and opening quotes a literal starts with; a
// double-quoted literal without prefix when it starts with neither.
LiteralStyle literal_style(std::string_view literal) {
    std::size_t i = 0;
    while (i < literal.size() && i < 2 && is_prefix_letter(literal[i])) ++i;
    const std::string_view rest = literal.substr(i);
    if (rest.empty() || !is_quote(rest.front())) return LiteralStyle{};
    const bool triple = rest.size() >= 3 && rest[1] == rest[0] && rest[2] == rest[0];
    return LiteralStyle{literal.substr(0, i), StringQuotes{rest.front(), triple}};
}

// Whether `value`, written as it is between quotes `own`, reads back as
// itself and ends no single-quoted enclosing f-string. The three-quote
// sequences of triple-quoted ones are looked for in the written text with
// its surroundings (fits_between).
bool value_fits(std::string_view value, const StringQuotes& own, std::span<const StringQuotes> enclosing) {
    // A backslash ends the f-string's expression; CR and NUL need one.
    if (value.find_first_of(std::string_view("\\\r\0", 3)) != std::string_view::npos) return false;
    const bool breaks_line = value.find('\n') != std::string_view::npos;
    if (own.triple) {
        // Ending in its own quote, the value would close the literal early.
        if (value.find(delimiter(own)) != std::string_view::npos || value.ends_with(own.quote)) return false;
    } else if (breaks_line || value.find(own.quote) != std::string_view::npos) {
        return false;
    }
    for (const StringQuotes& outer : enclosing) {
        if (outer.triple) {
            if (own.triple && own.quote == outer.quote) return false;
        } else if (breaks_line || own.quote == outer.quote || value.find(outer.quote) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// Whether `written`, between the source bytes `before` and `after`, forms
// no three-quote sequence of a triple-quoted enclosing f-string.
bool fits_between(std::string_view written, const FieldPlace& place) {
    std::string window(place.before.substr(place.before.size() - std::min<std::size_t>(place.before.size(), 2)));
    window += written;
    window += place.after.substr(0, 2);
    return std::none_of(place.enclosing.begin(), place.enclosing.end(), [&](const StringQuotes& outer) {
        return outer.triple && window.find(delimiter(outer)) != std::string::npos;
    });
}

}  // namespace

std::optional<std::string> write_field_literal(std::string_view old_literal, std::string_view value,
                                               const FieldPlace& place) {
    const LiteralStyle style = literal_style(old_literal);
    const StringQuotes own = style.quotes;
    const std::array<StringQuotes, 4> choices = {
        own,
        StringQuotes{other_quote(own.quote), own.triple},
        StringQuotes{own.quote, !own.triple},
        StringQuotes{other_quote(own.quote), !own.triple},
    };
    for (const StringQuotes& quotes : choices) {
        if (!value_fits(value, quotes, place.enclosing)) continue;
        std::string literal(style.prefix);
        literal += delimiter(quotes);
        literal += value;
        literal += delimiter(quotes);
        if (fits_between(literal, place)) return literal;
    }
    return std::nullopt;
}

std::optional<std::string> write_field_content(std::string_view old_literal, std::string_view value,
                                               const FieldPlace& place) {
    const StringQuotes own = literal_style(old_literal).quotes;
    if (!value_fits(value, own, place.enclosing) || !fits_between(value, place)) return std::nullopt;
    return std::string(value);
}

}  // namespace vorlane
