#pragma once
// The method table of the language server.
//
// How handlers run (see lsp/connection.h): notification handlers run on the
// dispatcher thread one at a time, in arrival order, so they must not block;
// work that waits (locks held by tasks, blocking I/O, the editor's answers)
// goes to `server.tasks->spawn(...)`. Request handlers run on worker threads,
// at most 32 at once. Register with lsp::on_typed_request and
// lsp::on_typed_notification (lsp/typed_handlers.h) to get decoded params.
//
// One document's notifications keep their order by taking a ticket of the
// document's FIFO mutex in the handler and waiting for it in the task:
//
//     auto ticket = document_lock(*server.state, uri)->enqueue();
//     server.tasks->spawn([server, ticket = std::make_shared<FifoMutex::Ticket>(std::move(ticket))] {
//         auto guard = std::move(*ticket).wait();
//         ...
//     });
#include "lsp/router.h"
#include "server/server.h"

namespace vorlane {

// Registers every method the server implements, in the order of the
// protocol table: the lifecycle first, then document synchronisation and
// the editor features.
void register_server_handlers(lsp::Router& router, const Server& server);

}  // namespace vorlane
