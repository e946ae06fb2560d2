/*
 * Formats configuration problems for display. toml_key_text quotes a key segment that TOML would
 * not accept bare. describe_config_problem builds "file:line: message" plus what was ignored, then
 * escapes every control character, so no path, key or message can break the line.
 */
#include "config/config_problem.h"

#include <fmt/format.h>

#include "util/control_escape.h"

namespace vorlane {

namespace {

// C0 controls and DEL only; bytes from 0x80 up, such as UTF-8 sequences, pass through unchanged.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The escape of a control character, as TOML and C write it.
std::string control_escape(unsigned char c) {
    switch (c) {
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: return fmt::format("\\u{:04X}", c);
    }
}

bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string toml_key_text(std::string_view key) {
    bool bare = !key.empty();
    for (char c : key) bare = bare && is_bare_key_char(c);
    // One character outside the bare set quotes the whole key: a.b comes back as "a.b" with the
    // quotes.
    if (bare) return std::string(key);
    std::string out = "\"";
    for (char c : key) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (is_control(static_cast<unsigned char>(c))) {
            out += control_escape(static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string describe_config_problem(const ConfigProblem& problem) {
    std::string text = problem.file.native();
    if (problem.line) text += fmt::format(":{}", *problem.line);
    text += ": ";
    text += problem.message;
    switch (problem.ignored) {
        case ConfigIgnored::Key: text += " (ignored)"; break;
        case ConfigIgnored::WholeFile: text += "; the whole file is ignored"; break;
        case ConfigIgnored::Nothing: break;
    }
    return escape_control_chars(text);
}

}  // namespace vorlane
