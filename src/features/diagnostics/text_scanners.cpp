#include "features/diagnostics/text_scanners.h"

#include <algorithm>
#include <unordered_map>

#include "util/unicode.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// The characters of a text with the byte offset of each; `offsets` has one
// more element, the end of the text, so every character range maps to bytes.
struct CharText {
    std::string_view text;
    std::vector<char32_t> chars;
    std::vector<std::size_t> offsets;

    explicit CharText(std::string_view source) : text(source) {
        chars.reserve(source.size());
        offsets.reserve(source.size() + 1);
        for_each_char(source, [&](char32_t code_point, std::size_t offset, std::size_t) {
            chars.push_back(code_point);
            offsets.push_back(offset);
        });
        offsets.push_back(source.size());
    }

    std::size_t size() const { return chars.size(); }
    // The bytes of characters [first, last).
    std::string_view slice(std::size_t first, std::size_t last) const {
        return text.substr(offsets[first], offsets[last] - offsets[first]);
    }
};

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_ascii_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_alphabetic(char32_t c) { return c < 0x80 ? is_ascii_letter(c) : is_unicode_alphabetic(c); }

bool is_numeric(char32_t c) { return c < 0x80 ? is_ascii_digit(c) : is_unicode_numeric(c); }

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

bool is_url_terminator(char32_t c) {
    switch (c) {
        case U'\t':
        case U'\n':
        case U'\f':
        case U'\r':
        case U' ':
        case U'"':
        case U'\'':
        case U')':
        case U',':
        case U'<':
        case U'>':
            return true;
        default:
            return false;
    }
}

bool is_url_trailing_punctuation(char32_t c) {
    return c == U'.' || c == U',' || c == U'!' || c == U':' || c == U';' || c == U'?';
}

bool is_tag_name_end(char32_t c) { return c == U'\t' || c == U'\n' || c == U' ' || c == U'/' || c == U'>'; }

bool is_printf_conversion(char32_t c) {
    constexpr std::u32string_view kConversions = U"diouxXeEfFgGcrsab";
    return kConversions.find(c) != std::u32string_view::npos;
}

// Trims characters that are not alphanumeric from both ends of a word.
std::string_view trim_non_alphanumeric(std::string_view word) {
    CharText chars(word);
    std::size_t first = 0, last = chars.size();
    while (first < last && !is_alphanumeric(chars.chars[first])) ++first;
    while (last > first && !is_alphanumeric(chars.chars[last - 1])) --last;
    return chars.slice(first, last);
}

}  // namespace

std::vector<std::string> extract_urls(std::string_view text) {
    std::vector<std::string> urls;
    CharText chars(text);
    std::size_t i = 0;
    while (i < chars.size()) {
        std::string_view rest = text.substr(chars.offsets[i]);
        if (!rest.starts_with("http://") && !rest.starts_with("https://")) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < chars.size() && !is_url_terminator(chars.chars[end])) ++end;
        std::size_t kept = end;
        while (kept > i && is_url_trailing_punctuation(chars.chars[kept - 1])) --kept;
        urls.emplace_back(chars.slice(i, kept));
        i = end;
    }
    return urls;
}

BracketCounts count_brackets(std::string_view text) {
    // Brackets are ASCII and UTF-8 never uses ASCII bytes inside a longer
    // character, so counting bytes counts characters.
    BracketCounts counts;
    for (char ch : text) {
        if (ch == '(' || ch == ')') ++counts.parentheses;
        if (ch == '[' || ch == ']') ++counts.square;
        if (ch == '{' || ch == '}') ++counts.curly;
    }
    return counts;
}

std::map<std::string, std::size_t> collect_tags(std::string_view text) {
    std::map<std::string, std::size_t> tags;
    CharText chars(text);
    const std::size_t n = chars.size();
    std::size_t i = 0;
    while (i < n) {
        if (chars.chars[i] != U'<') {
            ++i;
            continue;
        }
        std::size_t name_start = i + 1;
        if (name_start < n && chars.chars[name_start] == U'/') ++name_start;
        std::size_t name_end = name_start;
        while (name_end < n && !is_tag_name_end(chars.chars[name_end])) ++name_end;
        if (name_end > name_start) {
            bool valid = true;
            for (std::size_t k = name_start; k < name_end && valid; ++k) {
                char32_t c = chars.chars[k];
                valid = is_alphanumeric(c) || c == U'-' || c == U'_' || c == U':';
            }
            // Only ASCII letters change when lower-cased, so validity is the
            // same before and after.
            if (valid) ++tags[ascii_lower(chars.slice(name_start, name_end))];
        }
        i = name_end;
        if (name_end < n && chars.chars[name_end] != U'>') {
            while (i < n && chars.chars[i] != U'>') ++i;
            if (i < n) ++i;  // the ">" itself
        }
    }
    return tags;
}

std::vector<std::string> extract_numbers(std::string_view text) {
    std::vector<std::string> numbers;
    CharText chars(text);
    const std::size_t n = chars.size();
    std::size_t i = 0;
    while (i < n) {
        if (!is_ascii_digit(chars.chars[i]) || (i > 0 && is_alphabetic(chars.chars[i - 1]))) {
            ++i;
            continue;
        }
        std::string run;
        std::size_t end = i;
        while (end < n) {
            char32_t c = chars.chars[end];
            if (is_ascii_digit(c)) {
                run.push_back(static_cast<char>(c));
            } else if (!(c == U',' && end + 1 < n && is_ascii_digit(chars.chars[end + 1]))) {
                break;
            }
            ++end;
        }
        if (end == n || !is_alphabetic(chars.chars[end])) numbers.push_back(std::move(run));
        i = end;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::vector<std::string> brace_placeholders(std::string_view text) {
    std::vector<std::string> placeholders;
    CharText chars(text);
    const std::size_t n = chars.size();
    std::size_t i = 0;
    while (i < n) {
        char32_t c = chars.chars[i];
        bool doubled = i + 1 < n && chars.chars[i + 1] == c;
        if (c == U'}') {
            i += doubled ? 2 : 1;
        } else if (c == U'{') {
            if (doubled) {
                i += 2;
                continue;
            }
            std::size_t content_start = i + 1;
            std::size_t content_end = content_start;
            while (content_end < n && chars.chars[content_end] != U'}') ++content_end;
            std::size_t name_end = content_start;
            while (name_end < content_end && chars.chars[name_end] != U':' && chars.chars[name_end] != U'!') ++name_end;
            std::string placeholder = "{";
            placeholder += trim_unicode(chars.slice(content_start, name_end));
            placeholder += "}";
            placeholders.push_back(std::move(placeholder));
            i = content_end < n ? content_end + 1 : n;
        } else {
            ++i;
        }
    }
    return placeholders;
}

bool has_repeated_word(std::string_view text) {
    std::vector<std::string_view> words;
    CharText chars(text);
    std::size_t word_start = 0;
    for (std::size_t i = 0; i <= chars.size(); ++i) {
        if (i == chars.size() || is_unicode_white_space(chars.chars[i])) {
            if (i > word_start) words.push_back(chars.slice(word_start, i));
            word_start = i + 1;
        }
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string_view first = trim_non_alphanumeric(words[i - 1]);
        std::string_view second = trim_non_alphanumeric(words[i]);
        if (first.empty() || second.empty()) continue;
        if (to_lower_full(first) == to_lower_full(second)) return true;
    }
    return false;
}

std::vector<std::string> printf_placeholders(std::string_view text) {
    std::vector<std::string> placeholders;
    CharText chars(text);
    const std::size_t n = chars.size();
    std::size_t i = 0;
    while (i < n) {
        if (chars.chars[i] != U'%') {
            ++i;
            continue;
        }
        if (i + 1 == n) break;
        char32_t next = chars.chars[i + 1];
        if (next == U'%') {
            i += 2;
        } else if (next == U'(') {
            std::size_t close = i + 2;
            while (close < n && chars.chars[close] != U')') ++close;
            if (close >= n || close + 1 == n) break;
            char32_t conversion = chars.chars[close + 1];
            if (is_printf_conversion(conversion)) {
                std::string placeholder = "%(";
                placeholder += chars.slice(i + 2, close);
                placeholder += ')';
                placeholder += static_cast<char>(conversion);
                placeholders.push_back(std::move(placeholder));
                i = close + 2;
            } else {
                i = close + 1;
            }
        } else {
            if (is_printf_conversion(next)) placeholders.push_back(std::string{'%', static_cast<char>(next)});
            i += 2;
        }
    }
    return placeholders;
}

std::vector<std::string> unmatched_placeholders(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::unordered_map<std::string_view, std::size_t> available;
    for (const std::string& text : b) ++available[text];
    std::vector<std::string> unmatched;
    for (const std::string& text : a) {
        auto it = available.find(text);
        if (it != available.end() && it->second > 0) {
            --it->second;
        } else {
            unmatched.push_back(text);
        }
    }
    return unmatched;
}

std::vector<std::string> escape_sequences(std::string_view text) {
    std::vector<std::string> escapes;
    CharText chars(text);
    const std::size_t n = chars.size();
    std::size_t i = 0;
    while (i < n) {
        if (chars.chars[i] != U'\\') {
            ++i;
            continue;
        }
        if (i + 1 == n) break;
        if (chars.chars[i + 1] != U'n') escapes.emplace_back(chars.slice(i, i + 2));
        i += 2;
    }
    std::sort(escapes.begin(), escapes.end());
    return escapes;
}

}  // namespace vorlane
