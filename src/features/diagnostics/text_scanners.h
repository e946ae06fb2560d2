#pragma once
// Scanners over message texts (after PO unescaping). The translation checks
// run the same scanner over a source text and its translation and compare the
// results. Every scanner walks its text by Unicode character; invalid UTF-8
// bytes count as U+FFFD, one character each. Texts returned are slices of the
// input (except where a scanner builds a new text, such as a placeholder).
// All scanners are pure and never fail.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// URLs starting with "http://" or "https://", in order of appearance, without
// trailing ".,!:;?".
std::vector<std::string> extract_urls(std::string_view text);

struct BracketCounts {
    std::size_t parentheses = 0;  // "(" and ")"
    std::size_t square = 0;  // "[" and "]"
    std::size_t curly = 0;  // "{" and "}"
    friend bool operator==(const BracketCounts&, const BracketCounts&) = default;
};
// Brackets outside printf and brace placeholders: the parentheses of
// "%(name)s" and the braces of "{name}" are part of a placeholder, not of the
// text, so a translation that leaves a placeholder out (or spells it out) does
// not change these counts.
BracketCounts count_brackets(std::string_view text);

// Tag names (ASCII lower-cased) of opening and closing tags, with counts.
std::map<std::string, std::size_t> collect_tags(std::string_view text);

// The numbers a text writes in digits: runs of decimal digits of any script
// ("42", "۴۲", "४२", "４２"), each given in ASCII digits, a comma between two
// digits taken into the run and removed ("1,000" is 1000). Digits inside a
// printf placeholder ("%5d", "%.1f", "%(n2)d": flags, width and precision
// included), a brace placeholder ("{0}", "{1:.2f}") or a numeric character
// reference ("&#169;", "&#x2014;") are no numbers. A run with a letter right
// before or after it ("3rd", "24h", "2FA", "h264") is glued; letters of the
// scripts written without spaces (Han, kana, Hangul, Thai, Lao, Khmer,
// Myanmar) glue nothing: "10分" holds the free number 10. Both lists are
// sorted byte-wise.
struct NumberRuns {
    std::vector<std::string> free;
    std::vector<std::string> glued;
    friend bool operator==(const NumberRuns&, const NumberRuns&) = default;
};
NumberRuns read_numbers(std::string_view text);

// The free runs of read_numbers: the numbers that stand as numbers.
std::vector<std::string> extract_numbers(std::string_view text);

// "{name}" placeholders (format options and conversion cut off, name trimmed), in
// order of appearance.
std::vector<std::string> brace_placeholders(std::string_view text);

// Whether two neighbouring words are equal once their non-alphanumeric edges
// are trimmed and both are lower-cased.
bool has_repeated_word(std::string_view text);

// "%d" and "%(name)s" style placeholders, in order of appearance.
std::vector<std::string> printf_placeholders(std::string_view text);

// The text with its printf placeholders and its closed brace placeholders
// (those a "}" ends) cut out; the rest joined in order.
std::string text_outside_placeholders(std::string_view text);

// The multiset difference a minus b, in a's order.
std::vector<std::string> unmatched_placeholders(const std::vector<std::string>& a, const std::vector<std::string>& b);

// Backslash escapes other than "\n" (two-character texts), sorted byte-wise.
std::vector<std::string> escape_sequences(std::string_view text);

}  // namespace vorlane
