/*
 * Answers document link requests for open catalogs. The catalog's references are resolved against
 * its directory and, when one is set, the workspace root. Each target's byte range becomes an LSP
 * range.
 */
#include "server/handlers/document_link.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

#include "features/document_link.h"
#include "server/open_documents.h"
#include "server/positions.h"

namespace vorlane {

nlohmann::json handle_document_link(const Server& server, const TextDocumentParams& params) {
    const ServerState& state = *server.state;
    const auto snapshot = open_snapshot(state, params.uri);
    if (!snapshot || !snapshot->is_catalog()) return nullptr;
    const std::string& text = snapshot->text().text();
    // Without a workspace root, root stays nullopt and references resolve against the catalog
    // directory alone.
    std::optional<std::filesystem::path> root;
    if (const std::filesystem::path* workspace_root = state.workspace_root.get()) root = *workspace_root;
    const std::filesystem::path catalog_dir = snapshot->path()->parent_path();

    const std::vector<DocumentLinkTarget> targets = document_links(text, catalog_dir, root);
    // When no reference resolves, the answer is null rather than an empty array.
    if (targets.empty()) return nullptr;
    const PositionEncoder encoder(text, state.utf8_positions);
    nlohmann::json links = nlohmann::json::array();
    for (const DocumentLinkTarget& target : targets) {
        links.push_back({{"range", encoder.to_lsp_range(target.range)}, {"target", target.target}});
    }
    return links;
}

}  // namespace vorlane
