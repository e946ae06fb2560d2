#include "config/toml_nesting.h"

#include <algorithm>
#include <vector>

namespace vorlane {

namespace {

bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A character of a number, boolean, date or time. Anything that cannot
// belong to one is left to the reader to refuse; taking a few such
// characters as part of a value costs nothing, since the reader stops there.
bool is_scalar_char(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '\0':
        case ',':
        case '[':
        case ']':
        case '{':
        case '}':
        case '#':
        case '"':
        case '\'':
        case '=': return false;
        default: return true;
    }
}

// One pass over the text, with an explicit stack for arrays and inline
// tables. Every reading step answers false where the text stops being TOML
// (or the limit is passed), which ends the pass.
class NestingScan {
public:
    NestingScan(std::string_view text, std::size_t limit) : text_(text), limit_(limit) {}

    TomlNesting run() {
        // The reader skips a byte order mark.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        std::size_t table_depth = 0;
        while (blank_lines() && !at_end()) {
            if (peek() == '[') {
                if (!header(table_depth)) break;
            } else if (!key_value(table_depth) || !rest_of_line()) {
                break;
            }
        }
        TomlNesting nesting;
        nesting.depth = deepest_;
        if (deepest_ > 0) {
            const auto before = text_.begin() + static_cast<std::ptrdiff_t>(deepest_at_);
            nesting.line = static_cast<std::uint32_t>(std::count(text_.begin(), before, '\n') + 1);
        }
        return nesting;
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    // A level reached by the value or table that starts at `where`.
    bool reach(std::size_t depth, std::size_t where) {
        if (depth > deepest_) {
            deepest_ = depth;
            deepest_at_ = where;
        }
        return depth <= limit_;
    }

    void spaces() {
        while (peek() == ' ' || peek() == '\t') ++pos_;
    }

    // Blanks, line breaks and comments; false at a CR that ends no line.
    bool blank_lines() {
        while (!at_end()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n') {
                ++pos_;
            } else if (c == '\r') {
                if (peek(1) != '\n') return false;
                pos_ += 2;
            } else if (c == '#') {
                const std::size_t end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end;
            } else {
                break;
            }
        }
        return true;
    }

    // What may follow a value or a header on its line: blanks, then a
    // comment or the line's end. A second scalar is the time of a date-time
    // written with a blank.
    bool rest_of_line() {
        while (true) {
            spaces();
            const char c = peek();
            if (at_end() || c == '\n' || c == '\r' || c == '#') return true;
            if (!is_scalar_char(c)) return false;
            scalar();
        }
    }

    void scalar() {
        while (!at_end() && is_scalar_char(peek())) ++pos_;
    }

    // A basic or literal string on one line, quotes included.
    bool one_line_string(char quote) {
        ++pos_;
        while (!at_end()) {
            const char c = text_[pos_];
            if (c == '\n' || c == '\r') return false;
            if (c == '\\' && quote == '"') {
                if (peek(1) == '\n' || peek(1) == '\r' || pos_ + 1 >= text_.size()) return false;
                pos_ += 2;
                continue;
            }
            ++pos_;
            if (c == quote) return true;
        }
        return false;
    }

    // Any string value: multi-line ones may hold line breaks and end with up
    // to two quotes of their own kind before the closing three.
    bool string_value(char quote) {
        if (peek(1) != quote || peek(2) != quote) return one_line_string(quote);
        pos_ += 3;
        while (!at_end()) {
            const char c = text_[pos_];
            if (c == '\\' && quote == '"') {
                pos_ += 2;
                continue;
            }
            if (c == quote && peek(1) == quote && peek(2) == quote) {
                pos_ += 3;
                for (int extra = 0; extra < 2 && peek() == quote; ++extra) ++pos_;
                return true;
            }
            ++pos_;
        }
        return false;
    }

    // A bare, quoted or dotted key and the blanks after it; `components`
    // counts its parts.
    bool key(std::size_t& components) {
        components = 0;
        while (true) {
            const char c = peek();
            if (!at_end() && is_bare_key_char(c)) {
                while (!at_end() && is_bare_key_char(peek())) ++pos_;
            } else if (c == '"' || c == '\'') {
                if (!one_line_string(c)) return false;
            } else {
                return false;
            }
            ++components;
            spaces();
            if (peek() != '.') return true;
            ++pos_;
            spaces();
        }
    }

    // `[a.b]` or `[[a.b]]`. Each component of the header may name an array
    // of tables, whose tables lie one level deeper; at most as many do as
    // such headers came so far.
    bool header(std::size_t& table_depth) {
        const std::size_t start = pos_;
        ++pos_;
        const bool array = peek() == '[';
        if (array) ++pos_;
        spaces();
        std::size_t components = 0;
        if (!key(components) || peek() != ']') return false;
        ++pos_;
        if (array) {
            if (peek() != ']') return false;
            ++pos_;
            ++array_headers_;
        }
        table_depth = components + std::min(components, array_headers_);
        return reach(table_depth, start) && rest_of_line();
    }

    // `key = value` in a table at `table_depth`.
    bool key_value(std::size_t table_depth) {
        const std::size_t start = pos_;
        std::size_t components = 0;
        if (!key(components) || peek() != '=') return false;
        ++pos_;
        spaces();
        return value(table_depth + components, start);
    }

    // One value at `depth`, arrays and inline tables with all they hold.
    bool value(std::size_t depth, std::size_t where) {
        open_.clear();
        while (true) {
            if (!reach(depth, where)) return false;
            const char c = peek();
            bool after_value = true;
            if (c == '"' || c == '\'') {
                if (!string_value(c)) return false;
            } else if (c == '[' || c == '{') {
                ++pos_;
                open_.push_back(Open{c == '[', depth});
                after_value = false;
            } else if (!at_end() && is_scalar_char(c)) {
                scalar();
            } else {
                return false;
            }
            // Close what ends here and find where the next value starts.
            while (true) {
                if (open_.empty()) return true;
                const Open& inner = open_.back();
                if (inner.array) {
                    if (!blank_lines()) return false;
                } else {
                    spaces();
                }
                const char next = peek();
                if (next == (inner.array ? ']' : '}')) {
                    ++pos_;
                    open_.pop_back();
                    after_value = true;
                    continue;
                }
                if (after_value) {
                    if (next == ',') {
                        ++pos_;
                        after_value = false;
                        continue;
                    }
                    if (at_end() || !is_scalar_char(next)) return false;
                    scalar();
                    continue;
                }
                where = pos_;
                if (inner.array) {
                    depth = inner.depth + 1;
                } else {
                    std::size_t components = 0;
                    if (!key(components) || peek() != '=') return false;
                    ++pos_;
                    spaces();
                    depth = inner.depth + components;
                }
                break;
            }
        }
    }

    std::string_view text_;
    std::size_t limit_;
    std::size_t pos_ = 0;
    std::size_t deepest_ = 0;
    std::size_t deepest_at_ = 0;
    std::size_t array_headers_ = 0;
    // The arrays and inline tables the current value has open, innermost last.
    struct Open {
        bool array;  // else an inline table
        std::size_t depth;
    };
    std::vector<Open> open_;
};

}  // namespace

TomlNesting toml_nesting(std::string_view text, std::size_t limit) { return NestingScan(text, limit).run(); }

}  // namespace vorlane
