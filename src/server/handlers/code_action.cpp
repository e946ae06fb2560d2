/*
 * Answers code action requests. For an open catalog, it combines catalog fixes for the requested
 * line range and diagnostic codes with the pybabel command actions, then turns byte ranges into
 * LSP ranges. For a configuration document that is not an open catalog, it offers only the extract
 * action, and only when the workspace has locale directories.
 */
#include "server/handlers/code_action.h"

#include <nlohmann/json.hpp>

#include "catalog/catalog_index.h"
#include "config/project_root.h"
#include "extract/document_kind.h"
#include "features/code_action/code_actions.h"
#include "server/open_documents.h"
#include "server/positions.h"

namespace vorlane {

namespace {

using nlohmann::json;

json action_json(const CatalogCodeAction& action, const std::string& uri, const PositionEncoder* encoder) {
    json out{{"title", action.title}, {"kind", action.kind == CodeActionKind::QuickFix ? "quickfix" : "source"}};
    // A command action carries no edit and never touches the encoder, which is why the extract
    // action can be built with a null encoder.
    if (action.command) {
        out["command"] = json{{"title", action.title}, {"command", *action.command}};
        return out;
    }
    json edits = json::array();
    for (const ByteTextEdit& edit : action.edits) {
        edits.push_back(TextEdit{encoder->to_lsp_range(edit.range), edit.new_text});
    }
    // The edits form a WorkspaceEdit whose changes map holds only this document's URI.
    out["edit"] = json{{"changes", json{{uri, std::move(edits)}}}};
    return out;
}

// Whether the workspace has locale directories; false without a root.
bool has_locale_dirs(const ServerState& state) {
    const std::filesystem::path* root = state.workspace_root.get();
    if (root == nullptr) return false;
    auto config = state.config.read();
    return !resolve_locale_dirs(*root, *config).empty();
}

}  // namespace

json handle_code_action(const Server& server, const CodeActionParams& params) {
    const ServerState& state = *server.state;
    const auto snapshot = open_snapshot(state, params.uri);
    if (!snapshot || !snapshot->is_catalog()) {
        // A configuration file need not be open; a catalog must be.
        if (is_catalog_document(params.uri) || !is_config_document(params.uri)) return nullptr;
        if (!has_locale_dirs(state)) return nullptr;
        return json::array({action_json(make_extract_action(), params.uri, nullptr)});
    }
    const bool locale_dirs = has_locale_dirs(state);
    const std::string& text = snapshot->text().text();

    CatalogActionRequest request;
    request.start_line = params.range.start.line;
    request.end_line = params.range.end.line;
    request.diagnostic_codes = params.diagnostic_codes;

    std::vector<CatalogCodeAction> actions;
    {
        // This scope releases the index read lock before the command actions are added and the
        // JSON is built.
        auto index = state.index.read();
        actions = compute_po_code_actions(request, text, entries_in_catalog_file(*index, *snapshot->path()));
    }
    for (CatalogCodeAction& action : make_command_actions(locale_dirs)) actions.push_back(std::move(action));
    if (actions.empty()) return nullptr;

    const PositionEncoder encoder(text, state.utf8_positions);
    json answer = json::array();
    for (const CatalogCodeAction& action : actions) answer.push_back(action_json(action, params.uri, &encoder));
    return answer;
}

}  // namespace vorlane
