/*
 * Finds the message under the cursor and turns its catalog and source places into LSP locations.
 * Definition needs an open document, while references also accepts a catalog through
 * request_snapshot. Both convert the cursor to bytes first and read the config and index under
 * read locks. Catalog places pass through unconverted, while source places are encoded against the
 * text of their source document.
 */
#include "server/handlers/navigation.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "catalog/catalog_index.h"
#include "features/message_at_cursor.h"
#include "features/navigation.h"
#include "server/cursor_document.h"
#include "server/open_documents.h"
#include "server/positions.h"
#include "server/source_documents.h"

namespace vorlane {

namespace {

using nlohmann::json;

// Null rather than an empty array when nothing is found.
json locations_or_null(const std::vector<Location>& locations) {
    if (locations.empty()) return nullptr;
    return json(locations);
}

}  // namespace

json handle_definition(const Server& server, const TextDocumentPositionParams& params) {
    const ServerState& state = *server.state;
    const auto snapshot = open_snapshot(state, params.uri);
    if (!snapshot) return nullptr;
    const BytePosition cursor = to_byte_position(snapshot->text(), params.position, state.utf8_positions);
    std::vector<Location> locations;
    {
        auto config = state.config.read();
        auto index = state.index.read();
        const CursorInputs inputs(snapshot, *config, *index);
        // Catalog places sit at column 0, the same in every encoding.
        for (const ByteLocation& place : definition_at_cursor(inputs.document(), cursor, *index)) {
            locations.push_back(Location{place.uri, unconverted_range(place.range)});
        }
    }
    return locations_or_null(locations);
}

json handle_references(const Server& server, const TextDocumentPositionParams& params) {
    const ServerState& state = *server.state;
    // A catalog need not be open: its entries come from the index.
    const auto snapshot = request_snapshot(state, params.uri);
    if (!snapshot) return nullptr;
    const BytePosition cursor = to_byte_position(snapshot->text(), params.position, state.utf8_positions);
    std::optional<MessageAtCursor> message;
    {
        auto config = state.config.read();
        auto index = state.index.read();
        const CursorInputs inputs(snapshot, *config, *index);
        message = message_at_cursor(inputs.document(), cursor, CatalogReach::MsgidKeywordLine);
    }
    if (!message) return nullptr;
    const CatalogKey& key = message->key;
    // The locks from the block above are already released here, and the index is read again
    // afterwards for the reference places.
    const std::vector<SourceDocument> sources = gather_source_documents(server);
    std::vector<ReferenceLocation> places;
    {
        auto index = state.index.read();
        places = reference_locations(key, *index, sources);
    }
    // One encoder per source index, built on first use, so each source text is prepared once
    // however many references it holds.
    std::map<std::size_t, PositionEncoder> encoders;
    std::vector<Location> locations;
    locations.reserve(places.size());
    for (const ReferenceLocation& place : places) {
        // A place without a source index is a catalog place at column 0 and needs no conversion.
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
