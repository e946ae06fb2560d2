/*
 * Tests the Unicode helpers: properties of single code points, full lower-casing of UTF-8 text,
 * and trimming by Unicode or by ASCII whitespace.
 */
#include "util/unicode.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(Unicode, Properties) {
    struct Case {
        char32_t c;
        bool white_space, alphabetic, lowercase, numeric;
    };
    const Case cases[] = {
        {U' ', true, false, false, false},   {0x00A0, true, false, false, false},  // no-break space
        {0x2028, true, false, false, false},  // line separator
        {0x000B, true, false, false, false},  // vertical tab
        {U'a', false, true, true, false},    {U'A', false, true, false, false},
        {U'ä', false, true, true, false},    {U'ª', false, true, true, false},  // Lowercase though not Ll
        {U'5', false, false, false, true},   {U'²', false, false, false, true},
        {U'Ⅻ', false, true, false, true},  // letter number
        {U'。', false, false, false, false}, {U'_', false, false, false, false},
    };
    // Every case is checked against all four properties, so each row also asserts the ones a
    // character lacks, as with the ideographic full stop and the underscore.
    for (const auto& c : cases) {
        EXPECT_EQ(is_unicode_white_space(c.c), c.white_space) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_unicode_alphabetic(c.c), c.alphabetic) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_unicode_lowercase(c.c), c.lowercase) << std::hex << static_cast<uint32_t>(c.c);
        EXPECT_EQ(is_unicode_numeric(c.c), c.numeric) << std::hex << static_cast<uint32_t>(c.c);
    }
}

TEST(Unicode, FullLowerCasing) {
    // Full lowering looks at context and may change the byte length, and an invalid byte is
    // replaced rather than dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"HeLLo", "hello"}, {"ÄÖÜ", "äöü"},
        {"ΟΔΟΣ", "οδος"},  // final sigma
        {"İ", "i\xCC\x87"},  // one character becomes two
        {"", ""},           {"a\xFF", "a\xEF\xBF\xBD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(to_lower_full(in), out) << in;
}

TEST(Unicode, Trimming) {
    EXPECT_EQ(trim_unicode("\xC2\xA0 x y\t\n"), "x y");
    EXPECT_EQ(trim_unicode("   "), "");
    EXPECT_EQ(trim_unicode_start("  a "), "a ");
    EXPECT_EQ(trim_unicode_end(" a\xE2\x80\xA8"), " a");
    EXPECT_EQ(trim_unicode_end("a\xFF"), "a\xFF");  // invalid bytes are not whitespace
    // trim_ascii removes the form feed and spaces but keeps the vertical tab, which the Unicode
    // trimmers count as whitespace.
    EXPECT_EQ(trim_ascii("\f a \v"), "a \v");
    // Only ASCII letters are lowered.
    EXPECT_EQ(ascii_lower("ÄB"), "Äb");
}

}  // namespace
}  // namespace vorlane
