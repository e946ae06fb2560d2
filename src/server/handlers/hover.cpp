#include "server/handlers/hover.h"

#include <nlohmann/json.hpp>

#include "extract/document_kind.h"
#include "features/hover.h"
#include "server/positions.h"
#include "util/uri.h"

namespace vorlane {

namespace {

nlohmann::json hover_json(const HoverText& hover, std::string_view text, bool utf8_positions) {
    nlohmann::json out{{"contents", {{"kind", "markdown"}, {"value", hover.markdown}}}};
    if (hover.range) out["range"] = to_lsp_range(text, *hover.range, utf8_positions);
    return out;
}

}  // namespace

nlohmann::json handle_hover(const Server& server, const TextDocumentPositionParams& params) {
    ServerState& state = *server.state;
    if (is_catalog_document(params.uri)) {
        const auto path = uri_to_path(params.uri);
        if (!path) return nullptr;
        auto index = state.index.read();
        const auto hover = hover_for_catalog(entries_in_catalog_file(*index, *path), params.position.line, *index);
        return hover ? hover_json(*hover, "", state.utf8_positions) : nlohmann::json(nullptr);
    }
    const std::optional<std::string> text = open_document_text(state, params.uri);
    if (!text) return nullptr;
    const BytePosition cursor{params.position.line, to_byte_column(*text, params.position, state.utf8_positions)};
    auto config = state.config.read();
    const auto calls = state.extraction_cache.calls(params.uri, *text, *config);
    auto index = state.index.read();
    const auto hover = hover_for_source(*calls, cursor, *index);
    return hover ? hover_json(*hover, *text, state.utf8_positions) : nlohmann::json(nullptr);
}

}  // namespace vorlane
