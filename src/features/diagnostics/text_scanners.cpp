#include "features/diagnostics/text_scanners.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "util/unicode.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// The scanners are specified character by character. They walk bytes where
// that gives the same result: in UTF-8 an ASCII byte is always a whole
// character and never part of a longer one (invalid bytes decode to U+FFFD,
// one byte each), so tests for ASCII characters, and the boundaries they
// mark, are the same on bytes. Characters whose class matters (alphabetic,
// whitespace) are decoded where they are looked at.

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_ascii_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_alphabetic(char32_t c) { return c < 0x80 ? is_ascii_letter(c) : is_unicode_alphabetic(c); }

bool is_numeric(char32_t c) { return c < 0x80 ? is_ascii_digit(c) : is_unicode_numeric(c); }

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The character that ends at `end` (a character boundary), as a forward walk
// decodes it: a non-continuation byte always starts a character, so the
// nearest one before `end` starts it when the sequence from there is valid
// and ends exactly at `end`; otherwise the last byte stands alone as U+FFFD.
DecodedChar char_before(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && is_continuation(text[start])) --start;
    DecodedChar c = decode_utf8_at(text, start);
    if (c.valid && start + c.byte_length == end) return c;
    return DecodedChar{kReplacementChar, 1, false};
}

bool is_url_terminator(char c) {
    switch (c) {
        case '\t':
        case '\n':
        case '\f':
        case '\r':
        case ' ':
        case '"':
        case '\'':
        case ')':
        case ',':
        case '<':
        case '>': return true;
        default: return false;
    }
}

bool is_url_trailing_punctuation(char c) {
    return c == '.' || c == ',' || c == '!' || c == ':' || c == ';' || c == '?';
}

bool is_tag_name_end(char c) { return c == '\t' || c == '\n' || c == ' ' || c == '/' || c == '>'; }

bool is_printf_conversion(char c) {
    constexpr std::string_view kConversions = "diouxXeEfFgGcrsab";
    return kConversions.find(c) != std::string_view::npos;
}

bool is_valid_tag_name(std::string_view name) {
    bool valid = true;
    for_each_char(name, [&](char32_t c, std::size_t, std::size_t) {
        valid = valid && (is_alphanumeric(c) || c == U'-' || c == U'_' || c == U':');
    });
    return valid;
}

// Trims characters that are not alphanumeric from both ends of a word.
std::string_view trim_non_alphanumeric(std::string_view word) {
    std::size_t first = 0;
    while (first < word.size()) {
        DecodedChar c = decode_utf8_at(word, first);
        if (is_alphanumeric(c.code_point)) break;
        first += c.byte_length;
    }
    std::size_t last = word.size();
    while (last > first) {
        DecodedChar c = char_before(word, last);
        if (is_alphanumeric(c.code_point)) break;
        last -= c.byte_length;
    }
    return word.substr(first, last - first);
}

// A letter that glues a digit run to a word ("3rd", "h264"). Letters of the
// scripts written without spaces do not: "10分", "在1到40之间" hold numbers.
bool glues_to_digits(char32_t c) { return is_alphabetic(c) && !(c >= 0x80 && is_unspaced_script_char(c)); }

// Calls found(begin, end) for each printf placeholder, [begin, end) being its
// bytes, which are also its text ("%s", "%(name)d").
template <typename Found>
void scan_printf_placeholders(std::string_view text, Found&& found) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 == n) break;
        const char next = text[i + 1];
        if (next == '%') {
            i += 2;
        } else if (next == '(') {
            const std::size_t close = text.find(')', i + 2);
            if (close == std::string_view::npos || close + 1 == n) break;
            if (is_printf_conversion(text[close + 1])) {
                found(i, close + 2);
                i = close + 2;
            } else {
                i = close + 1;
            }
        } else {
            // A longer character is consumed byte by byte: its other bytes are
            // never "%", so the result is the same.
            if (is_printf_conversion(next)) found(i, i + 2);
            i += 2;
        }
    }
}

// Calls found(begin, end, content, closed) for each brace placeholder:
// [begin, end) its bytes from the "{" through the "}" (or to the end of the
// text when no "}" closes it, then `closed` is false), `content` what stands
// between them.
template <typename Found>
void scan_brace_placeholders(std::string_view text, Found&& found) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        const bool doubled = i + 1 < n && text[i + 1] == c;
        if (c == '}') {
            i += doubled ? 2 : 1;
        } else if (c == '{') {
            if (doubled) {
                i += 2;
                continue;
            }
            const std::size_t content_start = i + 1;
            const std::size_t close = text.find('}', content_start);
            const std::size_t content_end = close == std::string_view::npos ? n : close;
            const std::size_t end = content_end < n ? content_end + 1 : n;
            found(i, end, text.substr(content_start, content_end - content_start), close != std::string_view::npos);
            i = end;
        } else {
            ++i;
        }
    }
}

// Printf directives as Python reads them, with their flags ("#0-+"), width,
// precision and length modifier, for the number reading: the digits of "%5d"
// or "%.1f" belong to the placeholder. (The blank flag is left out: in
// "50% 2x faster" the "2" is text.) Calls found(begin, end).
template <typename Found>
void scan_printf_directives(std::string_view text, Found&& found) {
    const std::size_t n = text.size();
    auto skip_digits = [&](std::size_t j) {
        while (j < n && is_ascii_digit(static_cast<unsigned char>(text[j]))) ++j;
        return j;
    };
    std::size_t i = 0;
    while (i < n) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 < n && text[i + 1] == '%') {
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        if (j < n && text[j] == '(') {
            const std::size_t close = text.find(')', j + 1);
            if (close == std::string_view::npos) break;
            j = close + 1;
        }
        while (j < n && (text[j] == '#' || text[j] == '0' || text[j] == '-' || text[j] == '+')) ++j;
        j = j < n && text[j] == '*' ? j + 1 : skip_digits(j);
        if (j < n && text[j] == '.') {
            ++j;
            j = j < n && text[j] == '*' ? j + 1 : skip_digits(j);
        }
        if (j < n && (text[j] == 'h' || text[j] == 'l' || text[j] == 'L')) ++j;
        if (j < n && is_printf_conversion(text[j])) {
            found(i, j + 1);
            i = j + 1;
        } else {
            ++i;
        }
    }
}

bool is_hex_digit(char c) {
    return is_ascii_digit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Numeric character references, "&#" and decimal digits or "&#x" and hex
// digits, then ";". Calls found(begin, end).
template <typename Found>
void scan_numeric_references(std::string_view text, Found&& found) {
    const std::size_t n = text.size();
    std::size_t at = text.find("&#");
    while (at != std::string_view::npos) {
        std::size_t j = at + 2;
        const bool hex = j < n && (text[j] == 'x' || text[j] == 'X');
        if (hex) ++j;
        const std::size_t digits = j;
        while (j < n && (hex ? is_hex_digit(text[j]) : is_ascii_digit(static_cast<unsigned char>(text[j])))) ++j;
        if (j > digits && j < n && text[j] == ';') {
            found(at, j + 1);
            at = text.find("&#", j + 1);
        } else {
            at = text.find("&#", at + 2);
        }
    }
}

}  // namespace

std::vector<std::string> extract_urls(std::string_view text) {
    std::vector<std::string> urls;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string_view rest = text.substr(i);
        if (!rest.starts_with("http://") && !rest.starts_with("https://")) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !is_url_terminator(text[end])) ++end;
        std::size_t kept = end;
        while (kept > i && is_url_trailing_punctuation(text[kept - 1])) --kept;
        urls.emplace_back(text.substr(i, kept - i));
        i = end;
    }
    return urls;
}

BracketCounts count_brackets(std::string_view text) {
    BracketCounts counts;
    for (char ch : text_outside_placeholders(text)) {
        if (ch == '(' || ch == ')') ++counts.parentheses;
        if (ch == '[' || ch == ']') ++counts.square;
        if (ch == '{' || ch == '}') ++counts.curly;
    }
    return counts;
}

std::map<std::string, std::size_t> collect_tags(std::string_view text) {
    std::map<std::string, std::size_t> tags;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        std::size_t name_start = i + 1;
        if (name_start < n && text[name_start] == '/') ++name_start;
        std::size_t name_end = name_start;
        while (name_end < n && !is_tag_name_end(text[name_end])) ++name_end;
        const std::string_view name = text.substr(name_start, name_end - name_start);
        // Only ASCII letters change when lower-cased, so validity is the same
        // before and after.
        if (!name.empty() && is_valid_tag_name(name)) ++tags[ascii_lower(name)];
        i = name_end;
        if (name_end < n && text[name_end] != '>') {
            while (i < n && text[i] != '>') ++i;
            if (i < n) ++i;  // the ">" itself
        }
    }
    return tags;
}

NumberRuns read_numbers(std::string_view text) {
    // The stretches that hold no numbers, by start; they may overlap ("{%d}").
    std::vector<std::pair<std::size_t, std::size_t>> skipped;
    if (text.find_first_of("%{&") != std::string_view::npos) {
        const auto skip = [&](std::size_t begin, std::size_t end) { skipped.emplace_back(begin, end); };
        scan_printf_directives(text, skip);
        scan_brace_placeholders(text, [&](std::size_t begin, std::size_t end, std::string_view, bool closed) {
            if (closed) skip(begin, end);
        });
        scan_numeric_references(text, skip);
        std::sort(skipped.begin(), skipped.end());
    }

    NumberRuns runs;
    const std::size_t n = text.size();
    std::size_t next_skipped = 0;
    // Where the last skipped stretch ended: a placeholder or reference stands
    // between its neighbours like punctuation and glues nothing.
    std::size_t after_skipped = 0;
    std::size_t i = 0;
    while (i < n) {
        while (next_skipped < skipped.size() && skipped[next_skipped].second <= i) ++next_skipped;
        if (next_skipped < skipped.size() && skipped[next_skipped].first <= i) {
            i = after_skipped = skipped[next_skipped].second;
            continue;
        }
        // Only digits are looked at closely; the letters beside them are
        // classified when a run is found.
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 && !is_ascii_digit(byte)) {
            ++i;
            continue;
        }
        const DecodedChar c = decode_utf8_at(text, i);
        if (!unicode_decimal_digit_value(c.code_point)) {
            i += c.byte_length;
            continue;
        }
        // A run: no skipped stretch starts inside it, as each starts with
        // "%", "{" or "&".
        std::string run;
        bool glued = i > after_skipped && glues_to_digits(char_before(text, i).code_point);
        std::size_t end = i;
        while (end < n) {
            const DecodedChar d = decode_utf8_at(text, end);
            if (const std::optional<int> value = unicode_decimal_digit_value(d.code_point)) {
                run.push_back(static_cast<char>('0' + *value));
                end += d.byte_length;
            } else if (d.code_point == U',' && end + 1 < n &&
                       unicode_decimal_digit_value(decode_utf8_at(text, end + 1).code_point)) {
                ++end;
            } else {
                glued = glued || glues_to_digits(d.code_point);
                break;
            }
        }
        (glued ? runs.glued : runs.free).push_back(std::move(run));
        i = end;  // the character that ended the run is no digit
    }
    std::sort(runs.free.begin(), runs.free.end());
    std::sort(runs.glued.begin(), runs.glued.end());
    return runs;
}

std::vector<std::string> extract_numbers(std::string_view text) { return read_numbers(text).free; }

std::vector<std::string> brace_placeholders(std::string_view text) {
    std::vector<std::string> placeholders;
    scan_brace_placeholders(text, [&](std::size_t, std::size_t, std::string_view content, bool) {
        std::string placeholder = "{";
        placeholder += trim_unicode(content.substr(0, content.find_first_of(":!")));
        placeholder += "}";
        placeholders.push_back(std::move(placeholder));
    });
    return placeholders;
}

bool has_repeated_word(std::string_view text) {
    // The previous word, trimmed and lower-cased; none before the first word
    // and when it trimmed to nothing (such a word pairs with no neighbour).
    std::optional<std::string> previous;
    auto visit_word = [&](std::string_view word) {
        const std::string_view trimmed = trim_non_alphanumeric(word);
        std::optional<std::string> lowered;
        if (!trimmed.empty()) lowered = to_lower_full(trimmed);
        const bool repeated = previous && lowered && *previous == *lowered;
        previous = std::move(lowered);
        return repeated;
    };
    std::size_t word_start = 0;
    std::size_t offset = 0;
    while (offset <= text.size()) {
        std::size_t length = 1;
        bool boundary = offset == text.size();
        if (!boundary) {
            const unsigned char byte = static_cast<unsigned char>(text[offset]);
            if (byte < 0x80) {
                boundary = byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
            } else {
                DecodedChar c = decode_utf8_at(text, offset);
                length = c.byte_length;
                boundary = is_unicode_white_space(c.code_point);
            }
        }
        if (boundary) {
            if (offset > word_start && visit_word(text.substr(word_start, offset - word_start))) return true;
            word_start = offset + length;
        }
        offset += length;
    }
    return false;
}

std::vector<std::string> printf_placeholders(std::string_view text) {
    std::vector<std::string> placeholders;
    scan_printf_placeholders(
        text, [&](std::size_t begin, std::size_t end) { placeholders.emplace_back(text.substr(begin, end - begin)); });
    return placeholders;
}

std::string text_outside_placeholders(std::string_view text) {
    if (text.find_first_of("%{") == std::string_view::npos) return std::string(text);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    scan_printf_placeholders(text, [&](std::size_t begin, std::size_t end) { spans.emplace_back(begin, end); });
    scan_brace_placeholders(text, [&](std::size_t begin, std::size_t end, std::string_view, bool closed) {
        if (closed) spans.emplace_back(begin, end);
    });
    std::sort(spans.begin(), spans.end());
    std::string outside;
    outside.reserve(text.size());
    std::size_t kept_from = 0;  // everything before it is copied or cut
    for (const auto& [begin, end] : spans) {
        if (begin > kept_from) outside.append(text.substr(kept_from, begin - kept_from));
        kept_from = std::max(kept_from, end);
    }
    if (kept_from < text.size()) outside.append(text.substr(kept_from));
    return outside;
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
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (text[i] != '\\') {
            ++i;
            continue;
        }
        if (i + 1 == n) break;
        const std::size_t length = decode_utf8_at(text, i + 1).byte_length;
        if (text[i + 1] != 'n') escapes.emplace_back(text.substr(i, 1 + length));
        i += 1 + length;
    }
    std::sort(escapes.begin(), escapes.end());
    return escapes;
}

}  // namespace vorlane
