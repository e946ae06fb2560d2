#include "server/tasks/catalog_watcher.h"

#include <sys/stat.h>

#include <algorithm>

#include "server/catalog_paths.h"
#include "server/config_reload.h"
#include "server/open_documents.h"
#include "util/logging.h"
#include "util/path_key.h"

namespace vorlane {

namespace {

// `path` is `directory` or lies below it, component by component.
bool is_same_or_below(const std::filesystem::path& path, const std::filesystem::path& directory) {
    const std::filesystem::path normal_path = normalize_components(path);
    const std::filesystem::path normal_directory = normalize_components(directory);
    const auto [directory_end, path_at] =
        std::mismatch(normal_directory.begin(), normal_directory.end(), normal_path.begin(), normal_path.end());
    return directory_end == normal_directory.end();
}

bool exists_now(const std::filesystem::path& path) {
    struct stat metadata;
    return ::stat(path.c_str(), &metadata) == 0;
}

// A path that is no catalog and is gone now may have been a directory that
// held listed catalogs (moved away whole, the watcher reports the directory
// alone): they go with it.
bool unlist_catalogs_below(ServerState& state, const std::filesystem::path& path) {
    {
        auto listed = state.catalog_files.read();
        if (std::none_of(listed->begin(), listed->end(),
                         [&](const std::filesystem::path& file) { return is_same_or_below(file, path); })) {
            return false;
        }
    }
    if (exists_now(path)) return false;
    const auto removed = std::erase_if(*state.catalog_files.write(),
                                       [&](const std::filesystem::path& file) { return is_same_or_below(file, path); });
    return removed > 0;
}

void warn_unwatched(const std::filesystem::path& directory, const std::string& error) {
    log_event(LogLevel::Warn, kServerLogTarget, "failed to watch " + directory.string() + ": " + error);
}

}  // namespace

std::vector<DirectoryWatch> initial_watches(const std::filesystem::path& root,
                                            const std::vector<std::filesystem::path>& locale_dirs) {
    std::vector<DirectoryWatch> watches;
    for (const std::filesystem::path& directory : locale_dirs) watches.push_back({directory, true});
    watches.push_back({root, false});
    return watches;
}

std::vector<std::filesystem::path> catalog_directories_to_watch(const std::vector<DirectoryWatch>& watches,
                                                                const std::vector<std::filesystem::path>& catalogs) {
    std::vector<std::filesystem::path> directories;
    std::vector<PathKey> taken;
    for (const DirectoryWatch& watch : watches) {
        if (!watch.recursive) taken.emplace_back(watch.directory);
    }
    for (const std::filesystem::path& catalog : catalogs) {
        const std::filesystem::path directory = catalog.parent_path();
        if (directory.empty()) continue;
        const PathKey key(directory);
        if (std::find(taken.begin(), taken.end(), key) != taken.end()) continue;
        const bool covered = std::any_of(watches.begin(), watches.end(), [&](const DirectoryWatch& watch) {
            return watch.recursive && is_same_or_below(directory, watch.directory);
        });
        if (covered) continue;
        taken.push_back(key);
        directories.push_back(directory);
    }
    return directories;
}

void forward_watch_event(const UnboundedSender<WatchEvent>& sender, WatchResult result) {
    if (result) sender.send(std::move(result.value()));
}

bool apply_catalog_watch_event(ServerState& state, const WatchEvent& event) {
    bool touched = false;
    for (const std::filesystem::path& path : event.paths) {
        if (!is_catalog_path(path)) {
            if (event.kind == WatchEventKind::Remove || event.kind == WatchEventKind::Modify) {
                touched = unlist_catalogs_below(state, path) || touched;
            }
            continue;
        }
        const bool open = is_open_document_path(state, path);
        bool changed = false;
        switch (event.kind) {
            case WatchEventKind::Create: changed = add_catalog_path(*state.catalog_files.write(), path); break;
            case WatchEventKind::Remove: changed = remove_catalog_path(*state.catalog_files.write(), path); break;
            case WatchEventKind::Modify: {
                // Renames arrive as modify events on both names: what is
                // there now decides.
                changed = exists_now(path) ? add_catalog_path(*state.catalog_files.write(), path)
                                           : remove_catalog_path(*state.catalog_files.write(), path);
                break;
            }
            case WatchEventKind::Any:
            case WatchEventKind::Access:
            case WatchEventKind::Other: continue;
        }
        // An open catalog's text comes from the editor, whose own
        // notifications ask for rebuilds; its file still counts for the list.
        if (!open || changed) touched = true;
    }
    return touched;
}

bool changes_root_config(const WatchEvent& event, const std::filesystem::path& root) {
    if (event.kind != WatchEventKind::Create && event.kind != WatchEventKind::Modify &&
        event.kind != WatchEventKind::Remove) {
        return false;
    }
    const PathKey root_key(root);
    return std::any_of(event.paths.begin(), event.paths.end(), [&](const std::filesystem::path& path) {
        return is_config_file_name(path) && PathKey(path.parent_path()) == root_key;
    });
}

void catalog_watcher_task(UnboundedReceiver<WatchEvent> receiver, const Server& server,
                          const std::filesystem::path& root) {
    while (auto event = receiver.receive()) {
        // Read again as a watched-files notification would have it read;
        // the reload fires the trigger itself.
        if (changes_root_config(*event, root)) reload_config(server);
        if (apply_catalog_watch_event(*server.state, *event)) fire_rebuild_trigger(*server.state);
    }
}

void start_catalog_watcher(const Server& server, const std::filesystem::path& root,
                           const std::vector<DirectoryWatch>& watches) {
    auto [sender, receiver] = make_unbounded_channel<WatchEvent>();
    auto created = FileWatcher::create(
        [sender = std::move(sender)](WatchResult result) { forward_watch_event(sender, std::move(result)); });
    if (!created) {
        log_event(LogLevel::Warn, kServerLogTarget, "failed to create the file watcher: " + created.error());
        return;  // the receiver closes here
    }
    std::shared_ptr<FileWatcher> watcher = std::move(created.value());
    for (const DirectoryWatch& watch : watches) {
        auto watched =
            watch.recursive ? watcher->watch_recursive(watch.directory) : watcher->watch_directory(watch.directory);
        if (!watched) warn_unwatched(watch.directory, watched.error());
    }
    // A watcher that is not stored is dropped here, which closes the channel;
    // the task then ends after what was queued.
    server.state->catalog_watcher.set(std::move(watcher));
    auto shared_receiver = std::make_shared<UnboundedReceiver<WatchEvent>>(std::move(receiver));
    const bool started = server.tasks->start_loop(
        [server, root, shared_receiver] { catalog_watcher_task(std::move(*shared_receiver), server, root); });
    if (!started) log_event(LogLevel::Warn, kServerLogTarget, "catalog files are not watched");
}

void watch_catalog_directories(const Server& server, const std::vector<std::filesystem::path>& directories) {
    const std::shared_ptr<FileWatcher>* watcher = server.state->catalog_watcher.get();
    if (watcher == nullptr) return;
    for (const std::filesystem::path& directory : directories) {
        auto watched = (*watcher)->watch_directory(directory);
        if (!watched) warn_unwatched(directory, watched.error());
    }
}

}  // namespace vorlane
