#include "server/handlers/completion.h"

#include <nlohmann/json.hpp>

#include "extract/document_kind.h"
#include "features/completion.h"
#include "server/positions.h"

namespace vorlane {

namespace {

constexpr int kCompletionItemKindText = 1;

nlohmann::json completion_item(const CompletionProposal& proposal, const nlohmann::json& range) {
    nlohmann::json item{
        {"label", proposal.key->msgid},
        {"kind", kCompletionItemKindText},
        {"sortText", proposal.sort_text},
        {"filterText", proposal.key->msgid},
        {"textEdit", {{"range", range}, {"newText", proposal.key->msgid}}},
    };
    if (proposal.detail) item["detail"] = *proposal.detail;
    if (proposal.documentation) item["documentation"] = {{"kind", "markdown"}, {"value", *proposal.documentation}};
    return item;
}

}  // namespace

nlohmann::json handle_completion(const Server& server, const CursorParams& params) {
    ServerState& state = *server.state;
    const std::optional<std::string> text = open_document_text(state, params.uri);
    if (!text) return nullptr;
    const BytePosition cursor{params.position.line, to_byte_column(*text, params.position, state.utf8_positions)};
    auto config = state.config.read();
    auto index = state.index.read();
    const auto calls = state.extraction_cache.calls(params.uri, *text, *config);
    const CompletionAnswer answer = complete_at(*text, *calls, cursor, *index);
    nlohmann::json items = nlohmann::json::array();
    if (answer.proposals.empty()) return items;
    // The replacement ends at the cursor exactly as the client sent it.
    const Range range{
        to_lsp_position(*text, answer.replace_start.line, answer.replace_start.byte_column, state.utf8_positions),
        params.position};
    const nlohmann::json range_json = range;
    for (const CompletionProposal& proposal : answer.proposals) items.push_back(completion_item(proposal, range_json));
    return items;
}

}  // namespace vorlane
