#pragma once
// textDocument/documentSymbol (the messages of one catalog, open or not) and
// workspace/symbol (every message whose id or context holds the query).
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "server/server.h"

namespace vorlane {

struct DocumentSymbolParams {
    std::string uri;
};

struct WorkspaceSymbolParams {
    std::string query;
};

void from_json(const nlohmann::json& j, DocumentSymbolParams& params);
void from_json(const nlohmann::json& j, WorkspaceSymbolParams& params);

// A list of symbols, or null when there is none.
nlohmann::json handle_document_symbol(const Server& server, const DocumentSymbolParams& params);
nlohmann::json handle_workspace_symbol(const Server& server, const WorkspaceSymbolParams& params);

}  // namespace vorlane
