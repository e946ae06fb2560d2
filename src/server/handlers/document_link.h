#pragma once
// textDocument/documentLink: the "#:" references of an open catalog as links
// to the files they name.
#include "lsp/protocol.h"
#include "server/server.h"

namespace vorlane {

// The links, or null when the document is not an open catalog or no
// reference resolves.
nlohmann::json handle_document_link(const Server& server, const TextDocumentParams& params);

}  // namespace vorlane
