/*
 * Turns the gettext calls of an open source document that fall in the requested range into
 * parameter-kind inlay hints. The range is converted to bytes on entry, and each hint position is
 * converted back to an LSP position on exit.
 */
#include "server/handlers/inlay_hint.h"

#include <nlohmann/json.hpp>

#include "features/inlay_hint.h"
#include "server/open_documents.h"
#include "server/positions.h"

namespace vorlane {

namespace {

// The protocol's Parameter inlay hint kind.
constexpr int kInlayHintKindParameter = 2;

}  // namespace

nlohmann::json handle_inlay_hint(const Server& server, const TextDocumentRangeParams& params) {
    const ServerState& state = *server.state;
    const auto snapshot = open_snapshot(state, params.uri);
    if (!snapshot || snapshot->is_catalog()) return nullptr;
    const bool utf8 = state.utf8_positions;
    const ByteRange requested{to_byte_position(snapshot->text(), params.range.start, utf8),
                              to_byte_position(snapshot->text(), params.range.end, utf8)};

    // The guard is held in an optional so the config lock can be dropped once the calls are
    // obtained, while the index lock stays held for the hints.
    std::optional<RwLock<Config>::ReadGuard> config(state.config.read());
    auto index = state.index.read();
    const std::optional<std::string> locale = inlay_hint_locale((*config)->inlay_hint_locale, *index);
    if (!locale) return nullptr;
    const auto calls = snapshot->calls(**config);
    config.reset();
    const std::vector<InlayHintLabel> hints = inlay_hints_in_range(*calls, requested, *index, *locale);
    if (hints.empty()) return nullptr;
    // One encoder serves every hint, since all of them lie in this snapshot's text.
    const PositionEncoder encoder(snapshot->text().text(), utf8);
    nlohmann::json out = nlohmann::json::array();
    for (const InlayHintLabel& hint : hints) {
        out.push_back({{"position", encoder.to_lsp_position(hint.position.line, hint.position.byte_column)},
                       {"label", hint.label},
                       {"kind", kInlayHintKindParameter}});
    }
    return out;
}

}  // namespace vorlane
