#pragma once
// Writing JSON text directly, for answers too large to build as a tree first.
// The output reads exactly as the tree's dump (no forced ASCII, the short
// escapes, \u00XX for other control characters) for valid UTF-8; invalid
// UTF-8 is replaced with U+FFFD.
#include <charconv>
#include <string>
#include <string_view>

namespace vorlane {

// The text as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

template <typename Integer>
void append_json_number(std::string& out, Integer value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace vorlane
