/*
 * Character questions go straight to ICU's property and category lookups. to_lower_full takes one
 * of three paths: ASCII bytes alone, a UTF-8 case map, or a round trip through UTF-16 when the map
 * is missing or fails. The case map is built once on first use and reused by every later call.
 * Trimming decodes UTF-8 with util/utf8.h and stops at the first byte that does not decode.
 */
#include "util/unicode.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

#include <vector>

#include "util/utf8.h"

namespace vorlane {

bool is_unicode_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool is_unicode_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_unicode_lowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

bool is_unicode_xid_start(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_START); }

bool is_unicode_xid_continue(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_CONTINUE); }

bool is_unicode_numeric(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER: return true;
        default: return false;
    }
}

std::optional<int> unicode_decimal_digit_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    // Every ASCII digit returned above, so any other ASCII character has no value, and ICU is not
    // asked about it.
    if (c < 0x80 || u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
    const int32_t value = u_charDigitValue(static_cast<UChar32>(c));
    // u_charDigitValue gives a negative value for a character without one, and the range check
    // keeps the result between 0 and 9.
    if (value < 0 || value > 9) return std::nullopt;
    return static_cast<int>(value);
}

bool is_unspaced_script_char(char32_t c) {
    static constexpr UScriptCode kUnspaced[] = {
        USCRIPT_HAN,  USCRIPT_HIRAGANA, USCRIPT_KATAKANA, USCRIPT_HANGUL,
        USCRIPT_THAI, USCRIPT_LAO,      USCRIPT_KHMER,    USCRIPT_MYANMAR,
    };
    const UChar32 code_point = static_cast<UChar32>(c);
    for (UScriptCode script : kUnspaced) {
        // uscript_hasScript reads Script_Extensions, so a character shared by several scripts
        // counts when any one of them is in the list.
        if (uscript_hasScript(code_point, script)) return true;
    }
    return false;
}

namespace {

// The root locale's case mapping, made once and only read afterwards.
const UCaseMap* root_case_map() {
    static const UCaseMap* const map = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The empty locale name selects the root locale. On failure the map is null, and
        // to_lower_full then takes the UTF-16 path.
        UCaseMap* made = ucasemap_open("", 0, &status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    return map;
}

// Full lower-casing of valid UTF-8 by way of UTF-16.
std::string lower_through_utf16(const std::string& valid) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t utf16_len = 0;
    // A preflight call with no buffer only reports the needed length and sets an overflow status,
    // which is why the status is reset before the real call. The extra unit leaves room for a
    // terminator.
    u_strFromUTF8(nullptr, 0, &utf16_len, valid.data(), static_cast<int32_t>(valid.size()), &status);
    std::vector<UChar> source(static_cast<std::size_t>(utf16_len) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8(source.data(), utf16_len + 1, nullptr, valid.data(), static_cast<int32_t>(valid.size()), &status);
    // On any failure the text comes back unchanged (valid, but not lower-cased).
    if (U_FAILURE(status)) return valid;

    status = U_ZERO_ERROR;
    int32_t lower_len = u_strToLower(nullptr, 0, source.data(), utf16_len, "", &status);
    std::vector<UChar> lower(static_cast<std::size_t>(lower_len) + 1);
    status = U_ZERO_ERROR;
    u_strToLower(lower.data(), lower_len + 1, source.data(), utf16_len, "", &status);
    if (U_FAILURE(status)) return valid;

    status = U_ZERO_ERROR;
    int32_t out_len = 0;
    u_strToUTF8(nullptr, 0, &out_len, lower.data(), lower_len, &status);
    std::string out(static_cast<std::size_t>(out_len), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), out_len, nullptr, lower.data(), lower_len, &status);
    // out has exactly out_len bytes and no room for a NUL, so the not-terminated warning is
    // expected here.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return valid;
    return out;
}

}  // namespace

std::string to_lower_full(std::string_view text) {
    // ASCII text lower-cases byte by byte; only other text needs ICU.
    bool ascii = true;
    for (char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return ascii_lower(text);

    std::string valid = is_valid_utf8(text) ? std::string(text) : to_valid_utf8(text);
    // Lower-cased straight from UTF-8 to UTF-8: no conversion to UTF-16 and back.
    if (const UCaseMap* map = root_case_map()) {
        // Lower-casing can change the length: in the root locale, "İ" (2 bytes) becomes "i" plus
        // U+0307 (3 bytes). Eight spare bytes cover most texts. When they do not, ICU reports an
        // overflow and the needed length, and the call is repeated with exactly that size.
        std::string out(valid.size() + 8, '\0');
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), valid.data(),
                                              static_cast<int32_t>(valid.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            status = U_ZERO_ERROR;
            length = ucasemap_utf8ToLower(map, out.data(), length, valid.data(), static_cast<int32_t>(valid.size()),
                                          &status);
        }
        // An exact-size buffer leaves no room for a NUL, so ICU warns that the string is not
        // terminated; the bytes are still complete.
        if (U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
            out.resize(static_cast<std::size_t>(length));
            return out;
        }
    }
    return lower_through_utf16(valid);
}

std::string_view trim_unicode_start(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        DecodedChar c = decode_utf8_at(text, offset);
        // An invalid sequence ends the trim, so it is kept together with everything after it.
        if (!c.valid || !is_unicode_white_space(c.code_point)) break;
        offset += c.byte_length;
    }
    return text.substr(offset);
}

std::string_view trim_unicode_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        DecodedChar c = decode_utf8_at(text, start);
        // The decoded character must end exactly at `end`. Example: for "a" followed by U+3000
        // (bytes E3 80 80), end is 4 and start steps back to 1; the decode there gives 3 bytes,
        // 1+3 is 4, U+3000 is White_Space, so end becomes 1.
        if (!c.valid || start + c.byte_length != end || !is_unicode_white_space(c.code_point)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim_unicode(std::string_view text) { return trim_unicode_end(trim_unicode_start(text)); }

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        // Only A–Z change, so bytes of 0x80 and above, and with them UTF-8 sequences, pass through
        // untouched.
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

std::string_view trim_ascii(std::string_view text) {
    auto is_space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; };
    std::size_t start = 0, end = text.size();
    while (start < end && is_space(text[start])) ++start;
    while (end > start && is_space(text[end - 1])) --end;
    // Text made only of these spaces leaves start equal to end, which gives an empty view.
    return text.substr(start, end - start);
}

}  // namespace vorlane
