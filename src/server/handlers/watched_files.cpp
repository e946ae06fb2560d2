#include "server/handlers/watched_files.h"

#include <nlohmann/json.hpp>

#include "server/catalog_paths.h"
#include "server/config_reload.h"
#include "util/uri.h"

namespace vorlane {

std::size_t handle_did_change_watched_files(const Server& server, const DidChangeWatchedFilesParams& params) {
    ServerState& state = *server.state;
    std::size_t fires = 0;
    bool touched = false;
    for (const FileEvent& event : params.changes) {
        const std::optional<std::filesystem::path> path = uri_to_path(event.uri);
        if (!path) continue;
        if (is_config_file_name(*path)) {
            // Wherever the file is, the configuration is the root's.
            if (reload_config(server)) ++fires;
            continue;
        }
        if (!is_catalog_path(*path)) continue;
        bool changed = false;
        if (event.type == static_cast<int>(FileChangeType::Created)) {
            changed = add_catalog_path(*state.catalog_files.write(), *path);
        } else if (event.type == static_cast<int>(FileChangeType::Deleted)) {
            changed = remove_catalog_path(*state.catalog_files.write(), *path);
        }
        // An open catalog's text comes from the editor, whose notifications
        // ask for rebuilds themselves; only a change of the list matters.
        if (changed || !state.open_documents.contains(event.uri)) touched = true;
    }
    if (touched) {
        fire_rebuild_trigger(state);
        ++fires;
    }
    return fires;
}

void on_did_change_watched_files(const Server& server, SerialQueue& order, const DidChangeWatchedFilesParams& params) {
    order.post([server, params] { handle_did_change_watched_files(server, params); });
}

}  // namespace vorlane
