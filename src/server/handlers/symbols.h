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

// The JSON text of a list of symbols (written straight to text: catalogs
// hold thousands), or "null" when there is none.
std::string handle_document_symbol(const Server& server, const DocumentSymbolParams& params);
std::string handle_workspace_symbol(const Server& server, const WorkspaceSymbolParams& params);

}  // namespace vorlane
