#include "server/tasks/catalog_watcher.h"

#include <sys/stat.h>

#include "server/catalog_paths.h"
#include "server/open_documents.h"
#include "util/logging.h"

namespace vorlane {

void forward_watch_event(const UnboundedSender<WatchEvent>& sender, WatchResult result) {
    if (result) sender.send(std::move(result.value()));
}

bool apply_catalog_watch_event(ServerState& state, const WatchEvent& event) {
    bool touched = false;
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
                struct stat metadata;
                const bool exists = ::stat(path.c_str(), &metadata) == 0;
                changed = exists ? add_catalog_path(*state.catalog_files.write(), path)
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

void catalog_watcher_task(UnboundedReceiver<WatchEvent> receiver, std::shared_ptr<ServerState> state) {
    while (auto event = receiver.receive()) {
        if (apply_catalog_watch_event(*state, *event)) fire_rebuild_trigger(*state);
    }
}

void start_catalog_watcher(const Server& server, const std::vector<std::filesystem::path>& locale_dirs) {
    auto [sender, receiver] = make_unbounded_channel<WatchEvent>();
    auto created = FileWatcher::create(
        [sender = std::move(sender)](WatchResult result) { forward_watch_event(sender, std::move(result)); });
    if (!created) {
        log_event(LogLevel::Warn, kServerLogTarget, "failed to create the file watcher: " + created.error());
        return;  // the receiver closes here
    }
    std::shared_ptr<FileWatcher> watcher = std::move(created.value());
    for (const std::filesystem::path& directory : locale_dirs) {
        auto watched = watcher->watch_recursive(directory);
        if (!watched) {
            log_event(LogLevel::Warn, kServerLogTarget,
                      "failed to watch " + directory.string() + ": " + watched.error());
        }
    }
    // A watcher that is not stored is dropped here, which closes the channel;
    // the task then ends after what was queued.
    server.state->catalog_watcher.set(std::move(watcher));
    auto shared_receiver = std::make_shared<UnboundedReceiver<WatchEvent>>(std::move(receiver));
    const bool started = server.tasks->start_loop(
        [state = server.state, shared_receiver] { catalog_watcher_task(std::move(*shared_receiver), state); });
    if (!started) log_event(LogLevel::Warn, kServerLogTarget, "catalog files are not watched");
}

}  // namespace vorlane
