#pragma once
// Everything the server answers, in one table (method_table.cpp): one line per
// protocol method, naming the handler in src/server/handlers that serves it.
//
// How handlers run (see lsp/connection.h): notification handlers run on the
// dispatcher thread one at a time, in arrival order, so they must not block;
// work that waits (locks held by tasks, blocking I/O, the editor's answers)
// goes to `server.tasks->spawn(...)`. Request handlers run on worker threads,
// at most 32 at once. lsp::on_typed_request and lsp::on_typed_notification
// (lsp/typed_handlers.h) decode the params; params that do not decode are
// answered with "Invalid params" (requests) or logged (notifications).
//
// A handler stays thin: it looks up the state, takes the locks in the order
// ServerState documents (document, config, catalog_files, index), calls one
// pure function of src/features and converts positions (server/positions.h).
#include "lsp/router.h"
#include "server/server.h"

namespace vorlane {

// Registers every method the server implements: the lifecycle first, then
// document synchronisation and the editor features.
void register_methods(lsp::Router& router, const Server& server);

}  // namespace vorlane
