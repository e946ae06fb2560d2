/*
 * Converts the protocol value types to and from JSON trees, and writes positions and ranges
 * straight to JSON text. Decoding uses the library's at and get_to, so a missing member or a wrong
 * type throws its exceptions. Line and character must pass read_uinteger. The text writers put
 * members in name order, as a tree dump does.
 */
#include "lsp/lsp_types.h"

#include <nlohmann/json.hpp>

#include "util/json_text.h"

namespace vorlane {

namespace {

// Protocol positions are uinteger: a negative, fractional or too large value is a decoding error.
std::uint32_t read_uinteger(const nlohmann::json& j, const char* name) {
    const nlohmann::json& value = j.at(name);
    // Integers the parser reads as non-negative are stored unsigned, so -1 (signed) and 1.5
    // (float) fail the first test, and 4294967296 fails the second.
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 4294967295u) {
        // The same exception type the library's own get throws for a wrong type, so one catch
        // covers both.
        throw nlohmann::json::type_error::create(302, std::string(name) + " must be a uinteger", &value);
    }
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

}  // namespace

void append_json(std::string& out, const Position& value) {
    out += R"({"character":)";
    append_json_number(out, value.character);
    out += R"(,"line":)";
    append_json_number(out, value.line);
    out += '}';
}

void append_json(std::string& out, const Range& value) {
    out += R"({"end":)";
    append_json(out, value.end);
    out += R"(,"start":)";
    append_json(out, value.start);
    out += '}';
}

void to_json(nlohmann::json& j, const Position& value) {
    j = nlohmann::json{{"line", value.line}, {"character", value.character}};
}
void from_json(const nlohmann::json& j, Position& value) {
    // Read through read_uinteger rather than get, so an out-of-range number is refused instead of
    // converted.
    value.line = read_uinteger(j, "line");
    value.character = read_uinteger(j, "character");
}

void to_json(nlohmann::json& j, const Range& value) { j = nlohmann::json{{"start", value.start}, {"end", value.end}}; }
void from_json(const nlohmann::json& j, Range& value) {
    j.at("start").get_to(value.start);
    j.at("end").get_to(value.end);
}

void to_json(nlohmann::json& j, const TextEdit& value) {
    j = nlohmann::json{{"range", value.range}, {"newText", value.new_text}};
}
void from_json(const nlohmann::json& j, TextEdit& value) {
    j.at("range").get_to(value.range);
    j.at("newText").get_to(value.new_text);
}

void to_json(nlohmann::json& j, const Location& value) {
    j = nlohmann::json{{"uri", value.uri}, {"range", value.range}};
}
void from_json(const nlohmann::json& j, Location& value) {
    j.at("uri").get_to(value.uri);
    j.at("range").get_to(value.range);
}

void from_json(const nlohmann::json& j, ContentChange& value) {
    // Reset first: an object reused from a ranged change must not keep that range when this one
    // has none. A null range counts as absent, so the text replaces the whole document.
    value.range.reset();
    if (auto range = j.find("range"); range != j.end() && !range->is_null()) value.range = range->get<Range>();
    value.text = j.at("text").get<std::string>();
}

}  // namespace vorlane
