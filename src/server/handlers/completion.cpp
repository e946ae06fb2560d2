/*
 * Answers completion requests by writing JSON text directly. The cursor is converted to a byte
 * position, and complete_at proposes catalog messages from the source document's calls. Each
 * proposal becomes a CompletionItem whose text edit replaces the span from the computed start up
 * to the client's cursor.
 */
#include "server/handlers/completion.h"

#include "features/completion.h"
#include "server/open_documents.h"
#include "server/positions.h"
#include "util/json_text.h"

namespace vorlane {

namespace {

// CompletionItemKind.Text, as JSON text.
constexpr std::string_view kCompletionItemKindText = "1";

// One CompletionItem, members in name order.
void append_item(std::string& out, const CompletionProposal& proposal, std::string_view range_text) {
    // The msgid serves as both label and filter text.
    const std::string& msgid = proposal.key->msgid;
    // Members are written in name order; the optional detail and documentation come first, each
    // followed by its comma.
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
    const ServerState& state = *server.state;
    const auto snapshot = open_snapshot(state, params.uri);
    if (!snapshot) return "null";
    const std::string& text = snapshot->text().text();
    const BytePosition cursor = to_byte_position(snapshot->text(), params.position, state.utf8_positions);
    auto config = state.config.read();
    // Only sources have calls; a catalog or configuration file has no proposals.
    const std::optional<SourceKind> kind = snapshot->source_kind(*config);
    // An open document that is not a source answers an empty array, while a closed one answers
    // null.
    if (!kind) return "[]";
    auto index = state.index.read();  // held while the proposals, which point into it, are written
    const CompletionAnswer answer = complete_at(text, *kind, *snapshot->calls(*config), cursor, *index);
    if (answer.proposals.empty()) return "[]";
    // The replacement ends at the cursor exactly as the client sent it.
    const Range replaced{
        to_lsp_position(text, answer.replace_start.line, answer.replace_start.byte_column, state.utf8_positions),
        params.position};
    // The range is serialized once and reused for every item, because all proposals replace the
    // same span.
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
