#include "server/handlers.h"

#include "server/lifecycle.h"

namespace vorlane {

void register_server_handlers(lsp::Router& router, const Server& server) {
    // Seam: the rebuild task and the start-up task are set here once they
    // exist; until then `initialized` stores the trigger and starts nothing.
    LifecycleTasks tasks;
    register_lifecycle_handlers(router, server, std::move(tasks));
    // Document synchronisation and the feature handlers register here, after
    // the lifecycle, in the protocol table's order.
}

}  // namespace vorlane
