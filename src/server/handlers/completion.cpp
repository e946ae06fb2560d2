#include "server/handlers/completion.h"

#include "extract/document_kind.h"
#include "features/completion.h"
#include "server/positions.h"
#include "util/json_text.h"

namespace vorlane {

namespace {

// CompletionItemKind.Text, as JSON text.
constexpr std::string_view kCompletionItemKindText = "1";

// One CompletionItem, members in name order.
void append_item(std::string& out, const CompletionProposal& proposal, std::string_view range_text) {
    const std::string& msgid = proposal.key->msgid;
    out += '{';
    if (proposal.detail) {
        out += R"("detail":)";
        append_json_string(out, *proposal.detail);
        out += ',';
    }
    if (proposal.documentation) {
        out += R"("documentation":{"kind":"markdown","value":)";
        append_json_string(out, *proposal.documentation);
        out += "},";
    }
    out += R"("filterText":)";
    append_json_string(out, msgid);
    out += R"(,"kind":)";
    out += kCompletionItemKindText;
    out += R"(,"label":)";
    append_json_string(out, msgid);
    out += R"(,"sortText":)";
    append_json_string(out, proposal.sort_text);
    out += R"(,"textEdit":{"newText":)";
    append_json_string(out, proposal.new_text);
    out += R"(,"range":)";
    out += range_text;
    out += "}}";
}

}  // namespace

JsonText handle_completion(const Server& server, const TextDocumentPositionParams& params) {
    ServerState& state = *server.state;
    const std::optional<std::string> text = open_document_text(state, params.uri);
    if (!text) return "null";
    const BytePosition cursor{params.position.line, to_byte_column(*text, params.position, state.utf8_positions)};
    auto config = state.config.read();
    // Only sources have calls; a catalog or configuration file has no proposals.
    const std::optional<SourceKind> kind = source_kind(uri_extension(params.uri), config->jinja_extensions);
    if (!kind) return "[]";
    auto index = state.index.read();
    const auto calls = state.extraction_cache.calls(params.uri, *text, *config);
    const CompletionAnswer answer = complete_at(*text, *kind, *calls, cursor, *index);
    if (answer.proposals.empty()) return "[]";
    // The replacement ends at the cursor exactly as the client sent it.
    const Range replaced{
        to_lsp_position(*text, answer.replace_start.line, answer.replace_start.byte_column, state.utf8_positions),
        params.position};
    std::string range_text;
    append_json(range_text, replaced);
    std::string out = "[";
    for (const CompletionProposal& proposal : answer.proposals) {
        if (out.size() > 1) out += ',';
        append_item(out, proposal, range_text);
    }
    out += ']';
    return out;
}

}  // namespace vorlane
