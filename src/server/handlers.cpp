#include "server/handlers.h"

#include "server/lifecycle.h"
#include "server/startup_task.h"
#include "server/watched_files.h"

namespace vorlane {

void register_server_handlers(lsp::Router& router, const Server& server) {
    LifecycleTasks tasks;
    tasks.initialized_task = [](Server task_server) { initialized_task(task_server); };
    register_lifecycle_handlers(router, server, std::move(tasks));
    // Document synchronisation and the feature handlers register here, after
    // the lifecycle, in the protocol table's order.
    register_watched_files_handler(router, server);
}

}  // namespace vorlane
