#pragma once
// textDocument/definition and textDocument/references: the catalog places of
// the message under the cursor and, for references, its call sites in the
// open documents and the workspace.
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "lsp/lsp_types.h"
#include "server/server.h"

namespace vorlane {

// The document and cursor of definition, references and prepareRename.
struct DocumentPositionParams {
    std::string uri;
    Position position;
};

void from_json(const nlohmann::json& j, DocumentPositionParams& params);

// An array of locations, or null when there is none (never an error).
nlohmann::json handle_definition(const Server& server, const DocumentPositionParams& params);
nlohmann::json handle_references(const Server& server, const DocumentPositionParams& params);

}  // namespace vorlane
