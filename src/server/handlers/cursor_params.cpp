/*
 * Decodes the cursor, range and document-only request parameters from JSON. Each reads the URI
 * from textDocument.uri, and at() throws when a required member is missing.
 */
#include "server/handlers/cursor_params.h"

#include <nlohmann/json.hpp>

namespace vorlane {

void from_json(const nlohmann::json& j, CursorParams& params) {
    params.uri = j.at("textDocument").at("uri").get<std::string>();
    params.position = j.at("position").get<Position>();
}

void from_json(const nlohmann::json& j, DocumentRangeParams& params) {
    params.uri = j.at("textDocument").at("uri").get<std::string>();
    params.range = j.at("range").get<Range>();
}

void from_json(const nlohmann::json& j, DocumentParams& params) {
    params.uri = j.at("textDocument").at("uri").get<std::string>();
}

}  // namespace vorlane
