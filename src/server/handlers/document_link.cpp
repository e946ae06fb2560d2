#include "server/handlers/document_link.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

#include "extract/document_kind.h"
#include "features/document_link.h"
#include "server/positions.h"
#include "util/uri.h"

namespace vorlane {

nlohmann::json handle_document_link(const Server& server, const TextDocumentParams& params) {
    const ServerState& state = *server.state;
    if (!is_catalog_document(params.uri)) return nullptr;
    const auto text =
        state.open_documents.read(params.uri, [](const OpenDocument& document) { return document.text.text(); });
    if (!text) return nullptr;
    std::optional<std::filesystem::path> root;
    if (const std::filesystem::path* workspace_root = state.workspace_root.get()) root = *workspace_root;
    std::filesystem::path catalog_dir;
    if (const auto path = uri_to_path(params.uri)) catalog_dir = path->parent_path();

    const std::vector<DocumentLinkTarget> targets = document_links(*text, catalog_dir, root);
    if (targets.empty()) return nullptr;
    const PositionEncoder encoder(*text, state.utf8_positions);
    nlohmann::json links = nlohmann::json::array();
    for (const DocumentLinkTarget& target : targets) {
        links.push_back({{"range", encoder.to_lsp_range(target.range)}, {"target", target.target}});
    }
    return links;
}

}  // namespace vorlane
