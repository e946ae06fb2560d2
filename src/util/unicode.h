#pragma once
// Unicode character properties and case mapping, backed by ICU. The rest of
// the program asks these questions only through this header.
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

bool is_unicode_white_space(char32_t c);  // the White_Space property
bool is_unicode_alphabetic(char32_t c);  // the Alphabetic property
bool is_unicode_lowercase(char32_t c);  // the Lowercase property
// The XID_Start and XID_Continue properties: the characters that may begin
// and continue an identifier in Python (besides "_").
bool is_unicode_xid_start(char32_t c);
bool is_unicode_xid_continue(char32_t c);
// General categories Nd, Nl and No (digits, letter numbers, other numbers such as "²").
bool is_unicode_numeric(char32_t c);
// The value (0 to 9) of a decimal digit of any script, general category Nd
// ("7", "٧" Arabic-Indic, "۷" Persian, "७" Devanagari, "７" fullwidth); none
// for every other character, also for numbers that are no digits ("²", "Ⅶ").
std::optional<int> unicode_decimal_digit_value(char32_t c);
// Whether the character is used (by its Script_Extensions property) by a
// script written without spaces between words, where numbers stand right
// beside letters: Han, Hiragana, Katakana, Hangul, Thai, Lao, Khmer, Myanmar.
bool is_unspaced_script_char(char32_t c);

// Full (context-sensitive, possibly length-changing) lower-casing of UTF-8 text,
// locale-independent. Invalid bytes become U+FFFD.
std::string to_lower_full(std::string_view text);

// Removes White_Space characters at both ends.
std::string_view trim_unicode(std::string_view text);
std::string_view trim_unicode_start(std::string_view text);
std::string_view trim_unicode_end(std::string_view text);

// ASCII-only helpers (header text is lower-cased ASCII only).
std::string ascii_lower(std::string_view text);
// Trims space, tab, LF, CR and form feed (not vertical tab).
std::string_view trim_ascii(std::string_view text);

}  // namespace vorlane
