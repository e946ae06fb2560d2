#pragma once
// Protocol value types: positions, ranges, text edits, locations and content
// changes as the client sees them (characters in the negotiated position
// encoding), with their JSON forms as the Language Server Protocol defines
// them. The engine's
// byte-column places are util/byte_range.h; server/positions.h converts. The
// params and results of whole methods are lsp/protocol.h.
#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <cstdint>
#include <optional>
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

// One entry of a didChange notification's contentChanges. Without a range
// the text replaces the whole document. (The protocol's rangeLength is
// ignored.)
struct ContentChange {
    std::optional<Range> range;
    std::string text;
    friend bool operator==(const ContentChange&, const ContentChange&) = default;
};

// The JSON text of a position and a range appended to `out`, members in name
// order, byte for byte what dumping their JSON trees writes: for answers
// written straight to text.
void append_json(std::string& out, const Position& value);
void append_json(std::string& out, const Range& value);

void to_json(nlohmann::json& j, const Position& value);
void from_json(const nlohmann::json& j, Position& value);
void to_json(nlohmann::json& j, const Range& value);
void from_json(const nlohmann::json& j, Range& value);
void to_json(nlohmann::json& j, const TextEdit& value);
void from_json(const nlohmann::json& j, TextEdit& value);
void to_json(nlohmann::json& j, const Location& value);
void from_json(const nlohmann::json& j, Location& value);
void from_json(const nlohmann::json& j, ContentChange& value);

}  // namespace vorlane
