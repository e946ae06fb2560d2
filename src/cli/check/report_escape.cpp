/*
 * Escapes finding text for JSON strings, XML text and GitHub workflow commands. JSON and XML walk
 * the text by decoded character, so invalid UTF-8 comes out as U+FFFD. The GitHub forms first
 * escape control characters as on a terminal, then percent-encode what the runner decodes.
 */
#include "cli/check/report_escape.h"

#include <fmt/format.h>

#include <algorithm>

#include "util/control_escape.h"
#include "util/utf8.h"

namespace vorlane {

std::string json_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for_each_char(text, [&](char32_t c, std::size_t offset, std::size_t length) {
        switch (c) {
            case '"': out += "\\\""; return;
            case '\\': out += "\\\\"; return;
            case '\n': out += "\\n"; return;
            case '\r': out += "\\r"; return;
            case '\t': out += "\\t"; return;
            default: break;
        }
        if (c < 0x20) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else if (c == kReplacementChar) {
            append_utf8(out, c);  // also stands for an invalid byte
        } else {
            // Any other character is copied as its original bytes, so valid multi-byte sequences
            // pass unchanged.
            out.append(text.substr(offset, length));
        }
    });
    return out;
}

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for_each_char(text, [&](char32_t c, std::size_t offset, std::size_t length) {
        switch (c) {
            case '&': out += "&amp;"; return;
            case '<': out += "&lt;"; return;
            case '>': out += "&gt;"; return;
            case '"': out += "&quot;"; return;
            case '\'': out += "&apos;"; return;
            default: break;
        }
        const bool forbidden = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
        // Writing U+FFFD itself, rather than copying the bytes, keeps invalid input out of the
        // document.
        if (forbidden || c == kReplacementChar) {
            append_utf8(out, kReplacementChar);
        } else {
            out.append(text.substr(offset, length));
        }
    });
    return out;
}

namespace {

std::string github_escape(std::string_view text, bool property) {
    // The runner unescapes only these: any other control character (an
    // escape sequence would recolour the job's log) is written as \u001B,
    // as on a terminal.
    const std::string shown = escape_control_chars(text, Kept::TabsAndLineBreaks);
    std::string out;
    out.reserve(shown.size() + 8);
    for (const char c : shown) {
        // Encoding "%" itself turns a literal "%0A" in the text into "%250A", so the runner cannot
        // decode it as a line break.
        if (c == '%') {
            out += "%25";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else if (property && c == ':') {
            out += "%3A";
        } else if (property && c == ',') {
            out += "%2C";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string github_message_escape(std::string_view text) { return github_escape(text, false); }

std::string github_property_escape(std::string_view text) { return github_escape(text, true); }

}  // namespace vorlane
