#pragma once
// UTF-8 validation, decoding and encoding. Decoding never fails: a byte that
// does not start a valid sequence decodes to U+FFFD and consumes one byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorlane {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct DecodedChar {
    char32_t code_point = 0;
    std::size_t byte_length = 0;  // bytes consumed, 1 to 4 (0 only at the end of the text)
    bool valid = false;
};

// Decodes the character starting at `byte_offset`.
DecodedChar decode_utf8_at(std::string_view text, std::size_t byte_offset);

bool is_valid_utf8(std::string_view text);

// Replaces every invalid sequence with U+FFFD.
std::string to_valid_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);

// Number of UTF-16 code units the character needs (1 or 2).
inline std::size_t utf16_length(char32_t code_point) { return code_point >= 0x10000 ? 2 : 1; }

// Length in characters (invalid bytes count one each).
std::size_t utf8_char_count(std::string_view text);

// Calls `visit(code_point, byte_offset, byte_length)` for every character in order.
template <typename Visit>
void for_each_char(std::string_view text, Visit&& visit) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        DecodedChar c = decode_utf8_at(text, offset);
        visit(c.code_point, offset, c.byte_length);
        offset += c.byte_length;
    }
}

}  // namespace vorlane
