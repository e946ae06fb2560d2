#include "server/handlers/watched_files.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalog/discovery.h"
#include "server/catalog_paths.h"
#include "server/config_reload.h"
#include "util/fs_walk.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace vorlane {

namespace {

// The path lies in the workspace. Editors that serve several folders report
// the other folders' files too, and a client may name any path
// (`file:///`): none of those is the workspace's.
bool in_workspace(const std::filesystem::path& path, const std::filesystem::path& root) {
    return components_within(path, root).has_value();
}

// Whether `path` is one of `folders` or lies below one.
bool at_or_below_any(const std::filesystem::path& path, const std::unordered_set<PathKey>& folders) {
    if (folders.empty()) return false;
    std::filesystem::path at = normalize_components(path);
    while (!at.empty()) {
        if (folders.contains(PathKey(at))) return true;
        if (at == at.parent_path()) break;
        at = at.parent_path();
    }
    return false;
}

}  // namespace

std::size_t handle_did_change_watched_files(const Server& server, const DidChangeWatchedFilesParams& params) {
    ServerState& state = *server.state;
    // Without a workspace nothing was scanned, and no path is the workspace's.
    const std::filesystem::path* root = state.workspace_root.get();
    if (root == nullptr) return 0;
    std::size_t fires = 0;
    bool touched = false;
    // A path that matches several registered patterns is reported once for
    // each, one right after the other: once is enough.
    std::unordered_map<std::string, int> last_type;
    // The list's edits, made all at once after the last event: thousands of
    // events (a branch switch, a copied tree) each cost a look-up, not a pass
    // over the list. An edit that leaves the list as it was still asks for a
    // rebuild when it is `touching` (a catalog on disk changed that the
    // editor does not hold open).
    std::vector<CatalogListEdit> edits;
    std::vector<bool> touching;
    // The folders walked in this batch: a new tree is reported folder by
    // folder, and the first walk found what lies below it already. A deleted
    // path may have taken some of it away since, so it forgets them.
    std::unordered_set<PathKey> walked;
    for (const FileEvent& event : params.changes) {
        if (auto [at, first] = last_type.try_emplace(event.uri, event.type); !first) {
            if (at->second == event.type) continue;
            at->second = event.type;
        }
        const std::optional<std::filesystem::path> path = uri_to_path(event.uri);
        if (!path || !in_workspace(*path, *root)) continue;
        const bool created = event.type == static_cast<int>(FileChangeType::Created);
        const bool deleted = event.type == static_cast<int>(FileChangeType::Deleted);
        if (deleted) walked.clear();
        if (is_config_file_name(*path)) {
            // The configuration is read from the root's own files only; one
            // elsewhere in the workspace reloads it all the same.
            if (reload_config(server)) ++fires;
            continue;
        }
        if (!is_catalog_path(*path)) {
            // A folder comes as one event for itself: deleted or moved away,
            // it takes the catalogs listed below it along; created or moved
            // in, it brings those that the start-up walk would find below it.
            if (deleted) {
                edits.push_back({CatalogListEdit::Kind::RemoveBelow, *path});
                touching.push_back(false);
            } else if (created && !at_or_below_any(*path, walked) &&
                       walk_reaches(*root, *path, WalkEntryKind::Directory)) {
                for (std::filesystem::path& catalog : list_workspace_catalogs(*path)) {
                    edits.push_back({CatalogListEdit::Kind::Add, std::move(catalog)});
                    touching.push_back(false);
                }
                walked.insert(PathKey(*path));
            }
            continue;
        }
        // An open catalog's text comes from the editor, whose notifications
        // ask for rebuilds themselves; only a change of the list matters.
        const bool open = state.open_documents.contains(event.uri);
        if (created) {
            // Listed when the start-up walk would find it now: a file that is
            // gone again (its deletion follows), a link, or one reached
            // through a linked folder is not, and changes nothing.
            if (walk_reaches(*root, *path, WalkEntryKind::File)) {
                edits.push_back({CatalogListEdit::Kind::Add, *path});
                touching.push_back(!open);
            }
        } else if (deleted) {
            edits.push_back({CatalogListEdit::Kind::Remove, *path});
            touching.push_back(!open);
        } else if (!open) {
            touched = true;
        }
    }
    if (!edits.empty()) {
        const std::vector<bool> changed = apply_catalog_list_edits(*state.catalog_files.write(), edits);
        for (std::size_t i = 0; i < edits.size() && !touched; ++i) touched = changed[i] || touching[i];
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
