#pragma once
// JSON text parsed with a note of every object that names a member twice.
// Common readers keep the last value of a repeated member silently; readers
// that must refuse such a value ask this parse where the repeats were.
// Includes the full JSON library: include it from .cpp files only.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

struct JsonWithRepeats {
    nlohmann::json value;  // a repeated member holds its last value
    // JSON pointers (RFC 6901) of the objects that repeat a member name, in
    // text order, one per repeat ("" is the top-level value).
    std::vector<std::string> repeated_member_objects;
    // True when arrays or objects lay deeper than the depth asked for: they
    // are left out of `value` (read, but never built).
    bool too_deep = false;
};

// No depth limit for parse_json_with_repeats.
inline constexpr std::size_t kUnlimitedJsonDepth = static_cast<std::size_t>(-1);

// None when the text is not valid JSON. Never throws. Arrays and objects
// inside `max_depth` others are left out (see `too_deep`): the parse itself
// does not recurse, but copying, comparing or writing a value does.
std::optional<JsonWithRepeats> parse_json_with_repeats(std::string_view text,
                                                       std::size_t max_depth = kUnlimitedJsonDepth);

// True when `pointer` is `base` or lies inside it ("/data" holds "/data/key",
// not "/database").
bool json_pointer_within(std::string_view pointer, std::string_view base);

}  // namespace vorlane
