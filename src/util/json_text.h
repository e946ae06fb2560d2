#pragma once
// Pieces of JSON text for lists too long to build as a JSON tree first
// (published diagnostics, symbol lists): written exactly as the tree's dump
// would write them.
#include <charconv>
#include <string>
#include <string_view>

namespace vorlane {

// A JSON string as the tree's dump writes it: without forcing ASCII, with the
// short escapes, \u00XX for the other control characters, and invalid UTF-8
// replaced by U+FFFD.
void append_json_string(std::string& out, std::string_view text);

template <typename Integer>
void append_json_number(std::string& out, Integer value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace vorlane
