/*
 * Escapes control characters for display: the text is first made valid UTF-8, then each C0, DEL or
 * C1 code point is written as an escape and everything else is copied.
 */
#include "util/visible_text.h"

#include <fmt/format.h>

#include "util/utf8.h"

namespace vorlane {

namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

void append_escape(std::string& out, char32_t c) {
    switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += fmt::format("\\u{:04X}", static_cast<std::uint32_t>(c));
    }
}

std::string escaped(std::string_view text, bool keep_lines) {
    // A lone 0x9B thus becomes U+FFFD, while an encoded U+009B stays a control and is escaped.
    const std::string valid = to_valid_utf8(text);
    std::string out;
    out.reserve(valid.size());
    for_each_char(valid, [&](char32_t c, std::size_t offset, std::size_t length) {
        // keep_lines spares only "\n" and "\t"; "\r" is escaped either way.
        if (is_control(c) && !(keep_lines && (c == '\n' || c == '\t'))) {
            append_escape(out, c);
        } else {
            // Offsets index valid, not text, since replacement changes lengths.
            out.append(valid, offset, length);
        }
    });
    return out;
}

}  // namespace

std::string visible_text(std::string_view text) { return escaped(text, false); }

std::string visible_lines(std::string_view text) { return escaped(text, true); }

}  // namespace vorlane
