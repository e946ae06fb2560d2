#pragma once
// textDocument/prepareRename and textDocument/rename of a message id, from a
// call's msgid argument or a catalog's msgid line.
#include "lsp/jsonrpc_types.h"
#include "lsp/protocol.h"
#include "server/server.h"
#include "util/result.h"

namespace vorlane {

// The range of the msgid under the cursor, or null; in a catalog whose text
// cannot be loaded, the InvalidParams error rename would answer there.
Result<nlohmann::json, lsp::ResponseError> handle_prepare_rename(const Server& server,
                                                                 const TextDocumentPositionParams& params);

// A WorkspaceEdit ({"changes": ...}), null when nothing is under the cursor,
// or an InvalidParams error carrying the refusal. A refusal for a catalog
// that changed since the index was built fires the rebuild trigger, so that
// trying again works whatever change went unreported.
Result<nlohmann::json, lsp::ResponseError> handle_rename(const Server& server, const RenameParams& params);

}  // namespace vorlane
