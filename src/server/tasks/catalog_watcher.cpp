#include "server/tasks/catalog_watcher.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <string>
#include <unordered_set>
#include <utility>

#include "catalog/discovery.h"
#include "server/catalog_paths.h"
#include "server/catalog_watch_plan.h"
#include "server/config_reload.h"
#include "server/open_documents.h"
#include "util/logging.h"
#include "util/path_key.h"

namespace vorlane {

namespace {

bool exists_now(const std::filesystem::path& path) {
    struct stat metadata;
    return ::stat(path.c_str(), &metadata) == 0;
}

void warn_unwatched(const std::filesystem::path& directory, const std::string& error) {
    log_event(LogLevel::Warn, kServerLogTarget, "failed to watch " + directory.string() + ": " + error);
}

// What the task has been asked to do once the events pause: fire the
// rebuild trigger, or rescan (which fires when it must).
struct Pending {
    std::chrono::steady_clock::time_point quiet_until;
    std::chrono::steady_clock::time_point latest;
    bool rescan = false;
    bool fire = false;
    std::vector<std::filesystem::path> directories;  // of the directory events

    std::chrono::steady_clock::time_point due() const { return std::min(quiet_until, latest); }
};

}  // namespace

void forward_watch_event(const UnboundedSender<WatchResult>& sender, WatchResult result) {
    sender.send(std::move(result));
}

CatalogWatchOutcome apply_catalog_watch_event(ServerState& state, const WatchEvent& event) {
    CatalogWatchOutcome outcome;
    if (event.directory) {
        outcome.rescan = event.kind == WatchEventKind::Create || event.kind == WatchEventKind::Remove ||
                         event.kind == WatchEventKind::Modify;
        return outcome;
    }
    for (const std::filesystem::path& path : event.paths) {
        if (!is_catalog_path(path)) continue;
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
        if (!open || changed) outcome.touched = true;
    }
    return outcome;
}

bool changes_root_config(const WatchEvent& event, const std::filesystem::path& root) {
    if (event.kind != WatchEventKind::Create && event.kind != WatchEventKind::Modify &&
        event.kind != WatchEventKind::Remove) {
        return false;
    }
    const PathKey root_key(root);
    return std::any_of(event.paths.begin(), event.paths.end(), [&](const std::filesystem::path& path) {
        // The root itself gone or back brings its configuration files along.
        return (event.directory && PathKey(path) == root_key) ||
               (is_config_file_name(path) && PathKey(path.parent_path()) == root_key);
    });
}

std::vector<std::filesystem::path> watch_for_catalogs(const Server& server, const std::filesystem::path& root,
                                                      std::vector<std::filesystem::path> catalogs) {
    const std::shared_ptr<FileWatcher>* watcher = server.state->catalog_watcher.get();
    if (watcher == nullptr) return catalogs;
    const Config config = *server.state->config.read();
    std::vector<std::filesystem::path> places;
    {
        auto remembered = server.state->catalog_places.write();
        remembered->remember(root, catalogs);
        places = remembered->directories();
    }
    const WatchUpdate update =
        (*watcher)->set_watches(plan_catalog_watches(root, expected_locale_dirs(root, config), catalogs, places));
    for (const auto& [directory, error] : update.failed) warn_unwatched(directory, error);
    for (const std::filesystem::path& directory : update.added) {
        for (std::filesystem::path& catalog : catalogs_directly_in(directory)) catalogs.push_back(std::move(catalog));
    }
    return catalogs;
}

bool rescan_catalog_files(const Server& server, const std::filesystem::path& root,
                          const std::vector<std::filesystem::path>& directories, bool fire) {
    ServerState& state = *server.state;
    const auto started = std::chrono::steady_clock::now();
    {
        // Catalogs the file events listed since the last walk held their
        // directories too, which may be gone by now.
        const std::vector<std::filesystem::path> listed = *state.catalog_files.read();
        state.catalog_places.write()->remember(root, listed);
    }
    std::vector<std::filesystem::path> found;
    try {
        found = distinct_catalog_paths(watch_for_catalogs(server, root, list_workspace_catalogs(root)));
    } catch (const std::exception& error) {
        log_event(LogLevel::Error, kServerLogTarget, std::string("catalog rescan failed: ") + error.what());
        return false;
    }
    std::vector<std::filesystem::path> before;
    {
        auto listed = state.catalog_files.write();
        before = std::exchange(*listed, found);
    }
    if (!fire) fire = before != found;
    if (!fire && !directories.empty()) {
        // A directory that held a listed catalog was deleted, moved or made
        // again: the file at the same path may be another one now.
        std::unordered_set<PathKey> holding;
        add_directories_holding(before, holding);
        add_directories_holding(found, holding);
        fire = std::any_of(directories.begin(), directories.end(), [&](const std::filesystem::path& directory) {
            return holding.contains(PathKey(directory));
        });
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const std::shared_ptr<FileWatcher>* watcher = state.catalog_watcher.get();
    log_event(LogLevel::Debug, kServerLogTarget, "catalog files rescanned",
              {{"catalog_files", found.size()},
               {"watches", watcher != nullptr ? (*watcher)->watch_count() : 0},
               {"ms", static_cast<std::size_t>(elapsed.count())},
               {"rebuild", fire ? "yes" : "no"}});
    if (fire) fire_rebuild_trigger(state);
    return fire;
}

CatalogWatcherRun catalog_watcher_task(UnboundedReceiver<WatchResult> receiver, const Server& server,
                                       const std::filesystem::path& root,
                                       std::chrono::steady_clock::duration quiet_period,
                                       std::chrono::steady_clock::duration longest_wait) {
    CatalogWatcherRun run;
    std::optional<Pending> pending;
    // Puts what is pending off for another quiet period (no longer than
    // `longest_wait` from the first event that asked for anything).
    const auto put_off = [&]() -> Pending& {
        const auto now = std::chrono::steady_clock::now();
        if (!pending) pending = Pending{now, now + longest_wait, false, false, {}};
        pending->quiet_until = now + quiet_period;
        return *pending;
    };
    while (true) {
        std::optional<WatchResult> message = pending ? receiver.receive_until(pending->due()) : receiver.receive();
        if (!message) {
            const bool closed = receiver.closed();
            if (pending && (closed || std::chrono::steady_clock::now() >= pending->due())) {
                const Pending due = std::move(*pending);
                pending.reset();
                if (due.rescan) {
                    run.rescans += 1;
                    if (rescan_catalog_files(server, root, due.directories, due.fire)) run.fires += 1;
                } else if (due.fire) {
                    fire_rebuild_trigger(*server.state);
                    run.fires += 1;
                }
            }
            if (closed) return run;
            continue;
        }
        if (!*message) {
            // Events were lost, or a new directory is not watched: what the
            // list holds is known no longer.
            Pending& next = put_off();
            next.rescan = true;
            next.fire = true;
            continue;
        }
        const WatchEvent& event = message->value();
        if (changes_root_config(event, root)) {
            // Read again as a watched-files notification would have it read
            // (the reload fires the trigger itself); the locale directories
            // to watch may have changed with it.
            reload_config(server);
            put_off().rescan = true;
        }
        // A burst (a branch switch, `rm -rf` and a checkout) is taken whole:
        // one rescan, one fire.
        const CatalogWatchOutcome outcome = apply_catalog_watch_event(*server.state, event);
        if (outcome.rescan) {
            Pending& next = put_off();
            next.rescan = true;
            next.directories.insert(next.directories.end(), event.paths.begin(), event.paths.end());
        }
        if (outcome.touched) put_off().fire = true;
    }
}

std::optional<UnboundedReceiver<WatchResult>> start_catalog_watcher(const Server& server,
                                                                    const std::vector<DirectoryWatch>& watches) {
    auto [sender, receiver] = make_unbounded_channel<WatchResult>();
    auto created = FileWatcher::create(
        [sender = std::move(sender)](WatchResult result) { forward_watch_event(sender, std::move(result)); });
    if (!created) {
        log_event(LogLevel::Warn, kServerLogTarget, "failed to create the file watcher: " + created.error());
        return std::nullopt;  // the receiver closes here
    }
    std::shared_ptr<FileWatcher> watcher = std::move(created.value());
    const WatchUpdate update = watcher->set_watches(watches);
    for (const auto& [directory, error] : update.failed) warn_unwatched(directory, error);
    // A watcher that is not stored is dropped here, which closes the channel.
    if (!server.state->catalog_watcher.set(std::move(watcher))) return std::nullopt;
    return std::move(receiver);
}

void spawn_catalog_watcher_task(const Server& server, const std::filesystem::path& root,
                                UnboundedReceiver<WatchResult> receiver) {
    auto shared_receiver = std::make_shared<UnboundedReceiver<WatchResult>>(std::move(receiver));
    const bool started = server.tasks->start_loop(
        [server, root, shared_receiver] { catalog_watcher_task(std::move(*shared_receiver), server, root); });
    if (!started) log_event(LogLevel::Warn, kServerLogTarget, "catalog files are not watched");
}

}  // namespace vorlane
