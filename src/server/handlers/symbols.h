#pragma once
// textDocument/documentSymbol (the messages of one catalog, open or not) and
// workspace/symbol (every message whose id or context holds the query).
#include "lsp/protocol.h"
#include "server/server.h"

namespace vorlane {

// A list of symbols (written straight to text: catalogs hold thousands), or
// null when there is none.
JsonText handle_document_symbol(const Server& server, const TextDocumentParams& params);
JsonText handle_workspace_symbol(const Server& server, const WorkspaceSymbolParams& params);

}  // namespace vorlane
