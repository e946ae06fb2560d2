#include "extract/fstring_scan.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace vorlane {

namespace {

bool is_quote(char c) { return c == '\'' || c == '"'; }

bool is_word_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A string token, or a replacement field of the f-string below it.
struct Frame {
    bool field = false;
    // A string's quotes, and whether it is an f-string or a raw string.
    StringQuotes quotes;
    bool format = false;
    bool raw = false;
    // A field's brackets open in its expression, and whether its format
    // specifier has started.
    int brackets = 0;
    bool in_spec = false;
};

std::size_t delimiter_size(const StringQuotes& quotes) { return quotes.triple ? 3 : 1; }

class StringScan {
public:
    explicit StringScan(std::string_view text) : text_(text) {}

    // Reads on up to `offset` (not back) and answers the f-strings open there.
    std::vector<StringQuotes> open_at(std::size_t offset) {
        offset = std::min(offset, text_.size());
        while (at_ < offset) step(offset);
        std::vector<StringQuotes> open;
        for (const std::size_t string : strings_) {
            if (frames_[string].format) open.push_back(frames_[string].quotes);
        }
        return open;
    }

private:
    bool starts_with(std::size_t at, std::string_view what) const {
        return at <= text_.size() && text_.substr(at).starts_with(what);
    }

    // One step from `at_`, stopping at `limit` when passing over plain text.
    void step(std::size_t limit) {
        if (frames_.empty()) {
            code_step(limit);
            return;
        }
        const char c = text_[at_];
        if (c == '\\') {
            escape_step();
        } else if (is_quote(c) && closes_string()) {
            // The innermost string, or an outer one whose quotes end the
            // token with everything it held.
        } else if (c == '\n') {
            end_line();
        } else if (frames_.back().field && !frames_.back().in_spec) {
            expression_step(c);
        } else {
            text_step(limit);
        }
    }

    // Outside every string: comments and strings opening.
    void code_step(std::size_t limit) {
        const char c = text_[at_];
        if (c == '#') {
            at_ = std::min(text_.find('\n', at_), text_.size());
        } else if (is_quote(c)) {
            open_string();
        } else if (c == '\\') {
            skip_escaped();
        } else {
            at_ = std::min({text_.find_first_of("#'\"\\", at_), limit, text_.size()});
        }
    }

    // The literal text of a string, or a format specifier: only braces of
    // an f-string mean anything besides quotes, backslashes and line ends.
    void text_step(std::size_t limit) {
        const Frame& top = frames_.back();
        const bool format = top.field || top.format;
        const char c = text_[at_];
        if (format && c == '{') {
            if (!top.field && starts_with(at_, "{{")) {
                at_ += 2;
            } else {
                push_field();
                ++at_;
            }
        } else if (format && c == '}') {
            if (top.field) {
                frames_.pop_back();  // the end of the field whose specifier this was
                ++at_;
            } else {
                at_ += starts_with(at_, "}}") ? 2 : 1;
            }
        } else {
            const std::string_view stops = format ? "\\\n'\"{}" : "\\\n'\"";
            at_ = std::min({text_.find_first_of(stops, at_ + 1), limit, text_.size()});
        }
    }

    void push_field() {
        Frame field;
        field.field = true;
        frames_.push_back(field);
    }

    // The expression of a replacement field.
    void expression_step(char c) {
        if (is_quote(c)) {
            open_string();
            return;
        }
        Frame& field = frames_.back();
        ++at_;
        switch (c) {
            case '(':
            case '[':
            case '{': ++field.brackets; break;
            case ')':
            case ']':
                if (field.brackets > 0) --field.brackets;
                break;
            case '}':
                if (field.brackets > 0) {
                    --field.brackets;
                } else {
                    frames_.pop_back();
                }
                break;
            case ':':
                if (field.brackets == 0) field.in_spec = true;
                break;
            default: break;
        }
    }

    // A backslash inside a string token: the byte after it never ends the
    // token. Only a brace after it keeps its meaning in an f-string, and
    // "\N{" starts a named character, no field, where escapes are read.
    void escape_step() {
        const char next = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
        if (next == '{' || next == '}') {
            ++at_;
        } else if (next == 'N' && starts_with(at_ + 2, "{") && !nearest_string().raw) {
            at_ += 3;
        } else {
            skip_escaped();
        }
    }

    // Past a backslash and the byte (or CR LF) it escapes.
    void skip_escaped() { at_ = std::min(at_ + (starts_with(at_ + 1, "\r\n") ? 3 : 2), text_.size()); }

    const Frame& nearest_string() const { return frames_[strings_.back()]; }

    // Pops the string token at `strings_[i]` with everything above it.
    void end_string(std::size_t i) {
        frames_.resize(strings_[i]);
        strings_.resize(i);
    }

    // Whether the quotes at `at_` end a string token, the outermost first:
    // they end it whatever it holds.
    bool closes_string() {
        for (std::size_t i = 0; i < strings_.size(); ++i) {
            const StringQuotes quotes = frames_[strings_[i]].quotes;
            if (starts_with(at_, std::string(delimiter_size(quotes), quotes.quote))) {
                at_ += delimiter_size(quotes);
                end_string(i);
                return true;
            }
        }
        return false;
    }

    // An unescaped line end ends every single-quoted string still open,
    // unterminated, with all above it.
    void end_line() {
        for (std::size_t i = 0; i < strings_.size(); ++i) {
            if (!frames_[strings_[i]].quotes.triple) {
                end_string(i);
                break;
            }
        }
        ++at_;
    }

    // A string opening at the quote at `at_`. The letters right before it
    // are its prefix only when they form one; otherwise they end a name
    // and the string has none. A prefix has two letters at most: the word
    // is read back three bytes at most.
    void open_string() {
        std::size_t word = at_;
        while (word > 0 && at_ - word < 3 && is_word_byte(text_[word - 1])) --word;
        std::string prefix;
        for (std::size_t i = word; i < at_; ++i) prefix += lower(text_[i]);
        constexpr std::string_view kPrefixes[] = {"r", "u", "f", "b", "br", "rb", "fr", "rf"};
        const bool is_prefix = std::find(std::begin(kPrefixes), std::end(kPrefixes), prefix) != std::end(kPrefixes);
        const char quote = text_[at_];
        const bool triple = starts_with(at_, std::string(3, quote));
        Frame string;
        string.quotes = StringQuotes{quote, triple};
        string.format = is_prefix && prefix.find('f') != std::string::npos;
        string.raw = is_prefix && prefix.find('r') != std::string::npos;
        strings_.push_back(frames_.size());
        frames_.push_back(string);
        at_ += delimiter_size(string.quotes);
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<Frame> frames_;  // outermost first
    // Where the string tokens are in `frames_`: at most one for each of the
    // four quotes, as the quotes of each end every string opened after it.
    std::vector<std::size_t> strings_;
};

}  // namespace

std::vector<std::vector<StringQuotes>> fstrings_open_at(std::string_view text, std::span<const std::size_t> offsets) {
    std::vector<std::size_t> order(offsets.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
    std::vector<std::vector<StringQuotes>> answers(offsets.size());
    StringScan scan(text);
    for (const std::size_t i : order) answers[i] = scan.open_at(offsets[i]);
    return answers;
}

}  // namespace vorlane
