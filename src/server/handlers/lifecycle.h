#pragma once
// initialize, initialized and shutdown: what the client can do, where the
// workspace is, the capabilities the server announces, and the start of the
// two long-lived background tasks.
#include <functional>

#include "concurrency/rebuild_trigger.h"
#include "lsp/protocol.h"
#include "server/server.h"

namespace vorlane {

// The two tasks `initialized` starts, in this order, on the task executor.
// Either may be left empty; then it is not started (and without a rebuild
// task every fire of the trigger is dropped).
struct LifecycleTasks {
    std::function<void(Server server, RebuildReceiver receiver)> rebuild_catalog_index_task;
    std::function<void(Server server)> initialized_task;
};

// The completion member of the capabilities: trigger characters only.
nlohmann::json completion_options();

// The InitializeResult: capabilities and serverInfo.
nlohmann::json initialize_result(bool utf8_positions);

// Sets the four client flags and the workspace root: from the first
// workspace folder only when the client sends folders, else from `rootUri`
// or `rootPath`. A root that is no directory (links followed) is kept as
// `unusable_root` instead, so the server runs as without a root and says
// why. Answers the InitializeResult. Logs nothing.
nlohmann::json handle_initialize(const Server& server, const InitializeParams& params);

// Logs "vorlane initialized", creates the rebuild channel, stores its sender
// and starts the rebuild task, then the start-up task. Never waits.
void handle_initialized(const Server& server, const LifecycleTasks& tasks);

}  // namespace vorlane
