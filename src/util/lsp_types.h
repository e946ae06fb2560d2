#pragma once
// Protocol value types shared by the engine and the server: positions,
// ranges, text edits and locations, with their JSON forms as the Language
// Server Protocol defines them. Engine code uses the same Range for extracted
// calls (columns in UTF-8 bytes) as for diagnostics.
#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <cstdint>
#include <string>

namespace vorlane {

struct Position {
    std::uint32_t line = 0;
    std::uint32_t character = 0;
    friend auto operator<=>(const Position&, const Position&) = default;
};

struct Range {
    Position start;
    Position end;
    friend auto operator<=>(const Range&, const Range&) = default;
};

// Character 4294967295 stands for the end of the line in catalog edits.
inline constexpr std::uint32_t kEndOfLine = 4294967295u;

struct TextEdit {
    Range range;
    std::string new_text;
    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

struct Location {
    std::string uri;
    Range range;
    friend bool operator==(const Location&, const Location&) = default;
};

void to_json(nlohmann::json& j, const Position& value);
void from_json(const nlohmann::json& j, Position& value);
void to_json(nlohmann::json& j, const Range& value);
void from_json(const nlohmann::json& j, Range& value);
void to_json(nlohmann::json& j, const TextEdit& value);
void from_json(const nlohmann::json& j, TextEdit& value);
void to_json(nlohmann::json& j, const Location& value);
void from_json(const nlohmann::json& j, Location& value);

}  // namespace vorlane
