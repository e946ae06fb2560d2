/*
 * Wraps the startup and rebuild task functions as lifecycle callbacks. Registers the lifecycle,
 * document synchronisation and watched-file handlers on the router.
 */
#include "server/handlers.h"

#include "server/handlers/document_sync.h"
#include "server/handlers/lifecycle.h"
#include "server/handlers/watched_files.h"
#include "server/tasks/rebuild_task.h"
#include "server/tasks/startup_task.h"

namespace vorlane {

void register_server_handlers(lsp::Router& router, const Server& server) {
    LifecycleTasks tasks;
    // Each lambda takes the server by value, so a task holds its own copy rather than a reference
    // into the registration call.
    tasks.rebuild_catalog_index_task = [](Server task_server, RebuildReceiver receiver) {
        rebuild_catalog_index_task(task_server, std::move(receiver));
    };
    tasks.initialized_task = [](Server task_server) { initialized_task(task_server); };
    register_lifecycle_handlers(router, server, std::move(tasks));
    register_document_sync_handlers(router, server);
    // The feature handlers register here, in the protocol table's order.
    register_watched_files_handler(router, server);
}

}  // namespace vorlane
