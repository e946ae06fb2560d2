#include "util/control_escape.h"

#include <fmt/format.h>

#include "util/utf8.h"

namespace vorlane {

namespace {

bool is_kept(char32_t c, Kept kept) {
    // A tab is kept in every mode but Nothing, a line feed in the last two, and a carriage return
    // only in the last.
    if (c == '\t') return kept != Kept::Nothing;
    if (c == '\n') return kept == Kept::TabsAndLineFeeds || kept == Kept::TabsAndLineBreaks;
    return c == '\r' && kept == Kept::TabsAndLineBreaks;
}

bool is_control(char32_t c, Kept kept) { return (c < 0x20 || (c >= 0x7F && c <= 0x9F)) && !is_kept(c, kept); }

// Printable ASCII, the common case, needs no decoding.
bool plain_ascii(std::string_view text, Kept kept) {
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        // Any byte from 0x7F up, each non-ASCII one among them, sends the text to the decoding
        // path even when nothing there needs escaping.
        if (byte >= 0x7F || (byte < 0x20 && !is_kept(static_cast<char32_t>(byte), kept))) return false;
    }
    return true;
}

}  // namespace

std::string escape_control_chars(std::string_view text, Kept kept) {
    if (plain_ascii(text, kept)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for_each_char(text, [&](char32_t c, std::size_t offset, std::size_t length) {
        if (!is_control(c, kept)) {
            if (c == kReplacementChar) {
                append_utf8(out, c);  // also stands for an invalid byte
            } else {
                out.append(text.substr(offset, length));
            }
            return;
        }
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += fmt::format("\\u{:04X}", static_cast<unsigned>(c)); break;
        }
    });
    return out;
}

}  // namespace vorlane
