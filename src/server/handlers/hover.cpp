/*
 * Answers a hover request: the LSP position is turned into a byte position, the hover text is
 * looked up while the config and index read locks are held, and a Markdown reply is built.
 */
#include "server/handlers/hover.h"

#include <nlohmann/json.hpp>

#include "features/hover.h"
#include "server/cursor_document.h"
#include "server/open_documents.h"
#include "server/positions.h"

namespace vorlane {

nlohmann::json handle_hover(const Server& server, const TextDocumentPositionParams& params) {
    const ServerState& state = *server.state;
    const auto snapshot = request_snapshot(state, params.uri);
    if (!snapshot) return nullptr;
    const BytePosition cursor = to_byte_position(snapshot->text(), params.position, state.utf8_positions);
    std::optional<HoverText> hover;
    {
        // Both guards live only in this block, so the reply is built after the config and index
        // locks are released.
        auto config = state.config.read();
        auto index = state.index.read();
        const CursorInputs inputs(snapshot, *config, *index);
        hover = hover_at_cursor(inputs.document(), cursor, *index);
    }
    if (!hover) return nullptr;
    nlohmann::json out{{"contents", {{"kind", "markdown"}, {"value", hover->markdown}}}};
    if (hover->range) out["range"] = to_lsp_range(snapshot->text().text(), *hover->range, state.utf8_positions);
    return out;
}

}  // namespace vorlane
