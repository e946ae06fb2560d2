#include "cli/check/report_escape.h"

#include <fmt/format.h>

#include <algorithm>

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
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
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

std::string line_escape(std::string_view text) {
    // Most paths and messages hold none of the escaped characters; 0xC2 and
    // 0xE2 lead the encodings of C1 controls and of U+2028, U+2029.
    const bool plain = std::none_of(text.begin(), text.end(), [](char byte) {
        const auto b = static_cast<unsigned char>(byte);
        return (b < 0x20 && b != '\t') || b == 0x7F || b == 0xC2 || b == 0xE2;
    });
    if (plain) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for_each_char(text, [&](char32_t c, std::size_t offset, std::size_t length) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
            out.append(text.substr(offset, length));
        }
    });
    return out;
}

}  // namespace vorlane
