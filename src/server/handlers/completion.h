#pragma once
// textDocument/completion: the catalog messages that match what is typed in
// the msgid string under the cursor.
#include "lsp/protocol.h"
#include "server/server.h"

namespace vorlane {

// The answer as JSON text (an answer may hold thousands of items with tables,
// so it is written directly): an array of CompletionItem, empty when nothing
// is proposed, or null when the document is not open.
JsonText handle_completion(const Server& server, const TextDocumentPositionParams& params);

}  // namespace vorlane
