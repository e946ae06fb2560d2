#pragma once
// Everything the server answers, in one table (method_table.cpp): one line per
// protocol method, naming the handler in src/server/handlers that serves it.
//
// How handlers run (see lsp/connection.h and concurrency/task_executor.h):
// notification handlers run on the dispatcher thread one at a time, in
// arrival order, so they must not block; their work goes to
// `server.tasks->spawn_cpu(...)` or `spawn_blocking(...)`, or to a
// SerialQueue when its pieces must keep their order (a document's lints go
// through schedule_lint, server/document_lint.h). Request handlers run on the
// CPU pool, or on the blocking pool when registered with WorkKind::Blocking
// (workspace scans, the editor's answers), at most 32 requests at once; a
// handler does its work itself and never waits for another task. A handler
// whose work must wait its turn (pybabel commands) takes a Responder
// (lsp/responder.h), says it waits in line (so the wait holds no in-flight
// slot), queues the work and returns; the work answers.
// lsp::MethodBinder (lsp/typed_handlers.h) decodes the params into their
// types in lsp/protocol.h and answers by the handler's result type; params
// that do not decode are answered with "Invalid params" (requests) or logged
// (notifications).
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
