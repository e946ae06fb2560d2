#include "server/handlers.h"

#include "server/document_sync.h"
#include "server/lifecycle.h"
#include "server/rebuild_task.h"
#include "server/startup_task.h"
#include "server/watched_files.h"

namespace vorlane {

void register_server_handlers(lsp::Router& router, const Server& server) {
    LifecycleTasks tasks;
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
