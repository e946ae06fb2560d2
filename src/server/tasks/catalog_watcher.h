#pragma once
// The program's own catalog watcher, for clients that cannot register
// watched files: a recursive file watcher over the locale directories whose
// events reach a background task through an unbounded channel. The task keeps
// `catalog_files` in step with the disk and fires the rebuild trigger; it
// never loads a catalog itself.
#include <filesystem>
#include <vector>

#include "concurrency/unbounded_channel.h"
#include "server/server.h"
#include "util/file_watcher.h"

namespace vorlane {

// Creates the watcher, watches each directory (a WARN line for each one that
// cannot be watched), stores the watcher in the state and starts
// catalog_watcher_task. When the watcher cannot be created: one WARN line,
// and nothing else happens. Never waits.
void start_catalog_watcher(const Server& server, const std::vector<std::filesystem::path>& locale_dirs);

// The watcher's handler, on the watcher's thread: events go into the channel
// (dropped when the task is gone); errors are dropped.
void forward_watch_event(const UnboundedSender<WatchEvent>& sender, WatchResult result);

// Applies one event to `catalog_files`: catalog paths only, open documents
// left to the editor; create adds, remove removes, modify adds or removes by
// whether the file is there now. True when the event calls for a rebuild.
bool apply_catalog_watch_event(ServerState& state, const WatchEvent& event);

// Until the channel closes: apply each event, and fire the rebuild trigger
// once for every event that calls for it.
void catalog_watcher_task(UnboundedReceiver<WatchEvent> receiver, std::shared_ptr<ServerState> state);

}  // namespace vorlane
