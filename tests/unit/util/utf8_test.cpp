#include "util/utf8.h"

#include <gtest/gtest.h>

#include <random>

namespace vorlane {
namespace {

TEST(Utf8, DecodesValidAndReplacesInvalidSequences) {
    struct Case {
        std::string bytes;
        char32_t code_point;
        std::size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"a", U'a', 1, true},
        {"\xC3\xA9", U'é', 2, true},
        {"\xE2\x82\xAC", U'€', 3, true},
        {"\xF0\x9F\x98\x80", U'😀', 4, true},
        {"\x80", kReplacementChar, 1, false},  // lone continuation
        {"\xC0\xAF", kReplacementChar, 1, false},  // overlong
        {"\xE0\x80\xAF", kReplacementChar, 1, false},  // overlong
        {"\xED\xA0\x80", kReplacementChar, 1, false},  // surrogate
        {"\xF4\x90\x80\x80", kReplacementChar, 1, false},  // above U+10FFFF
        {"\xE2\x82", kReplacementChar, 1, false},  // truncated
        {"\xFF", kReplacementChar, 1, false},
    };
    for (const auto& c : cases) {
        DecodedChar d = decode_utf8_at(c.bytes, 0);
        EXPECT_EQ(d.code_point, c.code_point) << c.bytes;
        EXPECT_EQ(d.byte_length, c.length) << c.bytes;
        EXPECT_EQ(d.valid, c.valid) << c.bytes;
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    }
}

TEST(Utf8, RepairAndCount) {
    EXPECT_EQ(to_valid_utf8("a\xFF"
                            "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(utf8_char_count("h\xC3\xA9llo"), 5u);
    EXPECT_EQ(utf8_char_count("\xE2\x82"), 2u);  // two invalid bytes count one each
    std::string out;
    append_utf8(out, U'😀');
    append_utf8(out, 0xD800);  // not encodable: replaced
    EXPECT_EQ(out, "\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(Utf8, RandomBytesNeverCrashAndAlwaysProgress) {
    std::mt19937 rng(42);
    for (int round = 0; round < 2000; ++round) {
        std::string text(rng() % 64, '\0');
        for (char& ch : text) ch = static_cast<char>(rng());
        std::size_t consumed = 0;
        for_each_char(text, [&](char32_t, std::size_t, std::size_t length) { consumed += length; });
        ASSERT_EQ(consumed, text.size());
        ASSERT_TRUE(is_valid_utf8(to_valid_utf8(text)));
    }
}

}  // namespace
}  // namespace vorlane
