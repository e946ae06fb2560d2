#pragma once
// What every handler and background task holds: the client handle, the shared
// state, and the executor whose pools run the request handlers and the
// background work (concurrency/task_executor.h: spawn_cpu, spawn_blocking,
// start_loop). Copies are cheap and share everything.
#include <memory>

#include "concurrency/task_executor.h"
#include "lsp/client_handle.h"
#include "server/server_state.h"

namespace vorlane {

struct Server {
    lsp::ClientHandle client;
    std::shared_ptr<ServerState> state;
    std::shared_ptr<TaskExecutor> tasks;
};

// A new server around a fresh ServerState: no documents, the default
// configuration, no catalog files, an empty index, nothing written once yet
// and every client flag false.
Server new_server(lsp::ClientHandle client, std::shared_ptr<TaskExecutor> tasks);

}  // namespace vorlane
