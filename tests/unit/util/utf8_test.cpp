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
        // Wherever the sequence falls among ASCII, whole words of it or not.
        for (std::size_t before = 0; before < 17; ++before) {
            for (std::size_t after : {0, 1, 7, 8, 9}) {
                const std::string text = std::string(before, 'x') + c.bytes + std::string(after, 'y');
                EXPECT_EQ(is_valid_utf8(text), c.valid) << before << " " << after << " " << c.bytes;
            }
        }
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

TEST(Utf8, RandomBytesAlwaysProgressAndValidateAsTheyDecode) {
    std::mt19937 rng(42);
    for (int round = 0; round < 4000; ++round) {
        std::string text(rng() % 64, '\0');
        // Half the rounds mostly lead and continuation bytes, so that long
        // sequences, valid and not, come up often.
        for (char& ch : text) ch = static_cast<char>(round % 2 == 0 ? rng() : 0x80 + rng() % 0x78);
        std::size_t consumed = 0;
        for_each_char(text, [&](char32_t, std::size_t, std::size_t length) { consumed += length; });
        ASSERT_EQ(consumed, text.size());
        ASSERT_TRUE(is_valid_utf8(to_valid_utf8(text)));
        // Validation agrees with decoding on every stretch of up to four
        // bytes (longer texts are nearly always invalid somewhere).
        for (std::size_t start = 0; start < text.size(); ++start) {
            for (std::size_t length = 1; length <= 4 && start + length <= text.size(); ++length) {
                const std::string_view piece = std::string_view(text).substr(start, length);
                bool all_valid = true;
                for (std::size_t offset = 0; offset < piece.size();) {
                    const DecodedChar c = decode_utf8_at(piece, offset);
                    all_valid = all_valid && c.valid;
                    offset += c.byte_length;
                }
                ASSERT_EQ(is_valid_utf8(piece), all_valid) << ::testing::PrintToString(std::string(piece));
            }
        }
    }
}

}  // namespace
}  // namespace vorlane
