#include "server/handlers/completion.h"

#include "features/completion.h"
#include "server/positions.h"
#include "util/json_text.h"

namespace vorlane {

namespace {

constexpr int kCompletionItemKindText = 1;

void append_position(std::string& out, const Position& position) {
    out += R"({"character":)";
    append_json_number(out, position.character);
    out += R"(,"line":)";
    append_json_number(out, position.line);
    out += '}';
}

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
    append_json_number(out, kCompletionItemKindText);
    out += R"(,"label":)";
    append_json_string(out, msgid);
    out += R"(,"sortText":)";
    append_json_string(out, proposal.sort_text);
    out += R"(,"textEdit":{"newText":)";
    append_json_string(out, msgid);
    out += R"(,"range":)";
    out += range_text;
    out += "}}";
}

}  // namespace

std::string handle_completion(const Server& server, const CursorParams& params) {
    ServerState& state = *server.state;
    const std::optional<std::string> text = open_document_text(state, params.uri);
    if (!text) return "null";
    const BytePosition cursor{params.position.line, to_byte_column(*text, params.position, state.utf8_positions)};
    auto config = state.config.read();
    auto index = state.index.read();
    const auto calls = state.extraction_cache.calls(params.uri, *text, *config);
    const CompletionAnswer answer = complete_at(*text, *calls, cursor, *index);
    if (answer.proposals.empty()) return "[]";
    // The replacement ends at the cursor exactly as the client sent it.
    std::string range_text = R"({"end":)";
    append_position(range_text, params.position);
    range_text += R"(,"start":)";
    append_position(range_text, to_lsp_position(*text, answer.replace_start.line, answer.replace_start.byte_column,
                                                state.utf8_positions));
    range_text += '}';
    std::string out = "[";
    for (const CompletionProposal& proposal : answer.proposals) {
        if (out.size() > 1) out += ',';
        append_item(out, proposal, range_text);
    }
    out += ']';
    return out;
}

}  // namespace vorlane
