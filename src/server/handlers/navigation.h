#pragma once
// textDocument/definition and textDocument/references: the catalog places of
// the message under the cursor and, for references, its call sites in the
// open documents and the workspace.
#include "lsp/protocol.h"
#include "server/server.h"

namespace vorlane {

// An array of locations, or null when there is none (never an error).
nlohmann::json handle_definition(const Server& server, const TextDocumentPositionParams& params);
nlohmann::json handle_references(const Server& server, const TextDocumentPositionParams& params);

}  // namespace vorlane
