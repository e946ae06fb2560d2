/*
 * Wraps text in ANSI SGR escape sequences for the check reports, each colour with its own reset.
 * Every painter goes through one helper, which adds nothing when colour is off.
 */
#include "cli/check/paint.h"

namespace vorlane {

namespace {

std::string wrap(bool colour, std::string_view prefix, std::string_view text, std::string_view suffix) {
    if (!colour) return std::string(text);
    std::string out;
    out.reserve(prefix.size() + text.size() + suffix.size());
    out.append(prefix).append(text).append(suffix);
    return out;
}

}  // namespace

std::string paint_bold(bool colour, std::string_view text) { return wrap(colour, "\x1b[1m", text, "\x1b[0m"); }

std::string paint_blue(bool colour, std::string_view text) { return wrap(colour, "\x1b[34m", text, "\x1b[39m"); }

std::string paint_bold_yellow(bool colour, std::string_view text) {
    // 39m restores the default foreground and 0m then clears the bold that 1m set.
    return wrap(colour, "\x1b[1m\x1b[33m", text, "\x1b[39m\x1b[0m");
}

std::string paint_dim(bool colour, std::string_view text) { return wrap(colour, "\x1b[2m", text, "\x1b[0m"); }

std::string paint_severity(bool colour, std::uint32_t severity, std::string_view text) {
    switch (severity) {
        case 1: return wrap(colour, "\x1b[1m\x1b[31m", text, "\x1b[39m\x1b[0m");
        case 2: return wrap(colour, "\x1b[1m\x1b[33m", text, "\x1b[39m\x1b[0m");
        case 3: return wrap(colour, "\x1b[34m", text, "\x1b[39m");
        // Severity 4 and any value outside 1 to 3 are drawn dim.
        default: return paint_dim(colour, text);
    }
}

}  // namespace vorlane
