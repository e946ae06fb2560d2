#pragma once
// textDocument/hover: the translations of the message under the cursor. In a
// catalog the index alone answers (the document need not be open); in a
// source document the calls of its snapshot do.
#include "lsp/protocol.h"
#include "server/server.h"

namespace vorlane {

// A Hover (Markdown contents; a range only in a source document) or null.
nlohmann::json handle_hover(const Server& server, const TextDocumentPositionParams& params);

}  // namespace vorlane
