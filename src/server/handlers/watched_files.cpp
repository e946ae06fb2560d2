#include "server/handlers/watched_files.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "catalog/discovery.h"
#include "server/catalog_paths.h"
#include "server/config_reload.h"
#include "util/fs_walk.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace vorlane {

std::size_t handle_did_change_watched_files(const Server& server, const DidChangeWatchedFilesParams& params) {
    ServerState& state = *server.state;
    std::size_t fires = 0;
    bool touched = false;
    // A path that matches several registered patterns is reported once for
    // each, one right after the other: once is enough.
    std::unordered_map<std::string, int> last_type;
    // The directories that hold a listed catalog, made when a deleted path
    // first needs them and again after the list changed: a branch switch
    // reports thousands of deleted files, each looked up here at once rather
    // than compared with every listed catalog.
    std::optional<std::unordered_set<PathKey>> holding;
    for (const FileEvent& event : params.changes) {
        if (auto [at, first] = last_type.try_emplace(event.uri, event.type); !first) {
            if (at->second == event.type) continue;
            at->second = event.type;
        }
        const std::optional<std::filesystem::path> path = uri_to_path(event.uri);
        if (!path) continue;
        if (is_config_file_name(*path)) {
            // Wherever the file is, the configuration is the root's.
            if (reload_config(server)) ++fires;
            continue;
        }
        if (!is_catalog_path(*path)) {
            // A folder comes as one event for itself: deleted or moved away,
            // it takes the catalogs listed below it along; created or moved
            // in, it brings those found below it.
            if (event.type == static_cast<int>(FileChangeType::Deleted)) {
                // Most such paths are files or hold no catalog: the list is
                // only read for them.
                if (!holding) {
                    holding.emplace();
                    add_directories_holding(*state.catalog_files.read(), *holding);
                }
                if (holding->contains(PathKey(*path)) &&
                    remove_catalog_paths_below(*state.catalog_files.write(), *path)) {
                    touched = true;
                    holding.reset();
                }
            } else if (event.type == static_cast<int>(FileChangeType::Created) && is_real_directory(*path)) {
                for (const std::filesystem::path& catalog : list_workspace_catalogs(*path)) {
                    if (add_catalog_path(*state.catalog_files.write(), catalog)) {
                        touched = true;
                        holding.reset();
                    }
                }
            }
            continue;
        }
        bool changed = false;
        if (event.type == static_cast<int>(FileChangeType::Created)) {
            changed = add_catalog_path(*state.catalog_files.write(), *path);
        } else if (event.type == static_cast<int>(FileChangeType::Deleted)) {
            changed = remove_catalog_path(*state.catalog_files.write(), *path);
        }
        if (changed) holding.reset();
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
