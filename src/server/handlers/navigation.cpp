#include "server/handlers/navigation.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "catalog/catalog_index.h"
#include "extract/document_kind.h"
#include "features/call_at_cursor.h"
#include "features/navigation.h"
#include "server/positions.h"
#include "server/source_documents.h"
#include "util/uri.h"

namespace vorlane {

namespace {

using nlohmann::json;

std::optional<std::string> open_text(const ServerState& state, const std::string& uri) {
    return state.open_documents.read(uri, [](const OpenDocument& document) { return document.text.text(); });
}

// The key of the call under the cursor in an open source document.
std::optional<CatalogKey> source_key_at(const ServerState& state, const TextDocumentPositionParams& params) {
    const auto text = open_text(state, params.uri);
    if (!text) return std::nullopt;
    std::vector<ExtractedCall> calls;
    {
        auto config = state.config.read();
        calls = extract_document(*text, params.uri, *config);
    }
    const BytePosition cursor{params.position.line, to_byte_column(*text, params.position, state.utf8_positions)};
    const ExtractedCall* call = call_at_cursor(calls, cursor);
    if (call == nullptr) return std::nullopt;
    return CatalogKey{*call->msgid, call->msgctxt};
}

// The key of the entry whose msgid keyword stands on the cursor line of a
// catalog, open or not.
std::optional<CatalogKey> catalog_key_at(const ServerState& state, const TextDocumentPositionParams& params) {
    const auto path = uri_to_path(params.uri);
    if (!path) return std::nullopt;
    auto index = state.index.read();
    const CatalogEntry* entry =
        catalog_entry_on_msgid_line(entries_in_catalog_file(*index, *path), params.position.line);
    if (entry == nullptr) return std::nullopt;
    return entry->key();
}

json locations_or_null(const std::vector<Location>& locations) {
    if (locations.empty()) return nullptr;
    return json(locations);
}

}  // namespace

json handle_definition(const Server& server, const TextDocumentPositionParams& params) {
    const ServerState& state = *server.state;
    if (is_catalog_document(params.uri)) return nullptr;
    const auto text = open_text(state, params.uri);
    if (!text) return nullptr;
    std::vector<ExtractedCall> calls;
    {
        auto config = state.config.read();
        calls = extract_document(*text, params.uri, *config);
    }
    const BytePosition cursor{params.position.line, to_byte_column(*text, params.position, state.utf8_positions)};
    std::vector<Location> locations;
    {
        auto index = state.index.read();
        // Catalog places sit at column 0, the same in every encoding.
        for (const ByteLocation& place : definition_locations(calls, cursor, *index)) {
            locations.push_back(Location{place.uri, unconverted_range(place.range)});
        }
    }
    return locations_or_null(locations);
}

json handle_references(const Server& server, const TextDocumentPositionParams& params) {
    const ServerState& state = *server.state;
    const std::optional<CatalogKey> key =
        is_catalog_document(params.uri) ? catalog_key_at(state, params) : source_key_at(state, params);
    if (!key) return nullptr;
    const std::vector<SourceDocument> sources = gather_source_documents(server);
    std::vector<ReferenceLocation> places;
    {
        auto index = state.index.read();
        places = reference_locations(*key, *index, sources);
    }
    std::map<std::size_t, PositionEncoder> encoders;
    std::vector<Location> locations;
    locations.reserve(places.size());
    for (const ReferenceLocation& place : places) {
        if (!place.source) {
            locations.push_back(Location{place.location.uri, unconverted_range(place.location.range)});
            continue;
        }
        auto encoder = encoders.find(*place.source);
        if (encoder == encoders.end()) {
            encoder =
                encoders.emplace(*place.source, PositionEncoder(sources[*place.source].text, state.utf8_positions))
                    .first;
        }
        locations.push_back(Location{place.location.uri, encoder->second.to_lsp_range(place.location.range)});
    }
    return locations_or_null(locations);
}

}  // namespace vorlane
