#pragma once
// Text synchronisation: textDocument/didOpen, didChange, didSave and
// didClose. Every notification takes effect on the dispatcher, in arrival
// order; lints follow on the CPU pool, one document's in order.
#include "lsp/protocol.h"
#include "server/positions.h"
#include "server/server.h"

namespace vorlane {

// The notification handlers, called on the dispatcher in arrival order. Each
// applies its change to the stored text at once (so no change ever waits for
// a thread, and none is lost when the executor is busy) and leaves the lint
// to the document's queue (server/document_lint.h). didOpen stores the
// document; didChange applies the changes, positions read in the negotiated
// encoding; didSave replaces the text when it carries one; a change of a
// catalog fires the rebuild trigger instead of a lint; didClose forgets the
// document. A didChange for a document that is not open publishes an empty
// list.
void on_did_open(const Server& server, const DidOpenParams& params);
void on_did_change(const Server& server, const DidChangeParams& params);
void on_did_save(const Server& server, const DidSaveParams& params);
void on_did_close(const Server& server, const DidCloseParams& params);

}  // namespace vorlane
