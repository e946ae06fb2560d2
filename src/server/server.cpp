/*
 * Builds a Server around fresh state that every copy of it shares.
 */
#include "server/server.h"

namespace vorlane {

Server new_server(lsp::ClientHandle client, std::shared_ptr<TaskExecutor> tasks) {
    return Server{std::move(client), std::make_shared<ServerState>(), std::move(tasks)};
}

}  // namespace vorlane
