/*
 * Rereads the project configuration, swaps it into the server state, reports its problems and
 * fires the rebuild trigger.
 */
#include "server/config_reload.h"

#include <exception>
#include <string>

#include "analysis/project_config.h"
#include "config/config.h"
#include "server/project_warnings.h"
#include "util/logging.h"

namespace vorlane {

bool reload_config(const Server& server) {
    ServerState& state = *server.state;
    const std::filesystem::path* root = state.workspace_root.get();
    if (root == nullptr) return false;
    LoadedConfig loaded;
    try {
        loaded = load_project_config(*root);
    } catch (const std::exception& error) {
        log_event(LogLevel::Debug, kServerLogTarget, std::string("configuration reload failed: ") + error.what());
        // A failed load is only logged at debug level, and the configuration in place stays as it
        // was.
        return false;
    }
    // Replaced before the trigger fires, so the rebuild it starts reads the new configuration.
    state.config.replace(std::move(loaded.config));
    report_config_problems(server, loaded.problems);
    fire_rebuild_trigger(state);
    return true;
}

}  // namespace vorlane
