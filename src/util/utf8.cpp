/*
 * Decodes, checks and encodes UTF-8 under one set of rules: a lead byte fixes the length, every
 * later byte is a continuation byte, and overlong forms, surrogates and values above U+10FFFF are
 * refused. decode_utf8_at turns each bad sequence into U+FFFD, consuming one byte, and
 * to_valid_utf8 and for_each_char build on that. is_valid_utf8 applies the same rules through byte
 * ranges without decoding.
 */
#include "util/utf8.h"

#include <cstdint>
#include <cstring>

namespace vorlane {

namespace {

// Continuation bytes have the form 10xxxxxx.
bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

DecodedChar decode_utf8_at(std::string_view text, std::size_t byte_offset) {
    // Past the end nothing is consumed; the loops in this file stop before reaching this point.
    if (byte_offset >= text.size()) return {0, 0, false};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + byte_offset;
    const std::size_t available = text.size() - byte_offset;
    const unsigned char lead = bytes[0];
    if (lead < 0x80) return {lead, 1, true};

    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t minimum = 0;
    // C0 and C1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code_point = lead & 0x07, minimum = 0x10000;
    } else {
        return {kReplacementChar, 1, false};
    }
    if (available < length) return {kReplacementChar, 1, false};
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_continuation(bytes[i])) return {kReplacementChar, 1, false};
        // For E2 82 AC the value goes 0x2, then 0x82, then 0x20AC.
        code_point = (code_point << 6) | (bytes[i] & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        // One byte is consumed so the next byte is tried again: E2 82 41 gives U+FFFD, U+FFFD,
        // "A".
        return {kReplacementChar, 1, false};
    }
    return {code_point, length, true};
}

bool is_valid_utf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t offset = 0;
    while (offset < size) {
        // ASCII fast path: most catalog and source text is ASCII, tested
        // eight bytes at a time.
        while (offset + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + offset, sizeof word);
            // Any byte with its top bit set stops the fast path; memcpy reads the word without an
            // aligned load.
            if ((word & 0x8080808080808080ull) != 0) break;
            offset += 8;
        }
        if (offset >= size) break;
        const unsigned char lead = bytes[offset];
        if (lead < 0x80) {
            ++offset;
            continue;
        }
        // The well-formed sequences: the second byte's range depends on the
        // lead (no overlong forms, no surrogates, nothing above U+10FFFF);
        // further bytes are plain continuation bytes.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 needs at least A0 (lower values are overlong), ED at most 9F (higher values are
            // surrogates), F0 at least 90, and F4 at most 8F (higher values exceed U+10FFFF).
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (size - offset < length) return false;
        if (bytes[offset + 1] < low || bytes[offset + 1] > high) return false;
        // For two-byte sequences this loop is empty, because the range test already checked the
        // only continuation byte.
        for (std::size_t k = 2; k < length; ++k) {
            if (!is_continuation(bytes[offset + k])) return false;
        }
        offset += length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        DecodedChar c = decode_utf8_at(text, offset);
        if (c.valid) {
            out.append(text.substr(offset, c.byte_length));
        } else {
            // Each bad byte grows to three (EF BF BD), so the output can outgrow its reserve.
            append_utf8(out, kReplacementChar);
        }
        offset += c.byte_length;
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    // Code points that cannot be encoded become U+FFFD instead.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // U+00E9 gives C3 A9; in the last branch, U+1F600 gives F0 9F 98 80.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t utf8_char_count(std::string_view text) {
    std::size_t count = 0;
    for_each_char(text, [&](char32_t, std::size_t, std::size_t) { ++count; });
    return count;
}

}  // namespace vorlane
