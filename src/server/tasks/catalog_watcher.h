#pragma once
// The program's own watcher, for clients that cannot register watched files:
// a file watcher over every directory the server reads catalogs from, and the
// workspace root's own files for its configuration, whose events reach a
// background task through an unbounded channel. The task keeps
// `catalog_files` in step with the disk, reloads the configuration when one
// of the root's configuration files changes, and fires the rebuild trigger;
// it never loads a catalog itself.
#include <filesystem>
#include <vector>

#include "concurrency/unbounded_channel.h"
#include "server/server.h"
#include "util/file_watcher.h"

namespace vorlane {

// A directory the own watcher watches: with everything below it, or only
// its own entries.
struct DirectoryWatch {
    std::filesystem::path directory;
    bool recursive = false;
    friend bool operator==(const DirectoryWatch&, const DirectoryWatch&) = default;
};

// What the own watcher watches from the start, before the workspace scan:
// each locale directory with everything below it (new locales appear there),
// and the workspace root's own entries (its configuration files, and catalogs
// kept right there). Never the whole workspace below the root.
std::vector<DirectoryWatch> initial_watches(const std::filesystem::path& root,
                                            const std::vector<std::filesystem::path>& locale_dirs);

// The directories holding `catalogs` (the workspace scan finds them anywhere,
// such as a template kept in `babel/` beside a package's translations) that
// `watches` do not cover yet, each once, in the order first met; to be
// watched for their own entries. Paths are compared component by component.
std::vector<std::filesystem::path> catalog_directories_to_watch(const std::vector<DirectoryWatch>& watches,
                                                                const std::vector<std::filesystem::path>& catalogs);

// Creates the watcher, watches each directory (a WARN line for each one that
// cannot be watched), stores the watcher in the state and starts
// catalog_watcher_task; `root` is the workspace root whose configuration
// files count. When the watcher cannot be created: one WARN line, and nothing
// else happens. Never waits.
void start_catalog_watcher(const Server& server, const std::filesystem::path& root,
                           const std::vector<DirectoryWatch>& watches);

// Adds `directories` (their own entries) to the stored watcher, a WARN line
// for each one that cannot be watched. Nothing without a stored watcher.
void watch_catalog_directories(const Server& server, const std::vector<std::filesystem::path>& directories);

// The watcher's handler, on the watcher's thread: events go into the channel
// (dropped when the task is gone); errors are dropped.
void forward_watch_event(const UnboundedSender<WatchEvent>& sender, WatchResult result);

// Applies one event to `catalog_files`: catalog paths only, open documents
// left to the editor; create adds, remove removes, modify adds or removes by
// whether the file is there now. Any other path that is gone now (a directory
// deleted or moved away) takes the listed catalogs below it along. True when
// the event calls for a rebuild.
bool apply_catalog_watch_event(ServerState& state, const WatchEvent& event);

// Whether `event` creates, changes, removes or renames one of the
// configuration files right in `root` (those anywhere else are not read).
bool changes_root_config(const WatchEvent& event, const std::filesystem::path& root);

// Until the channel closes: reload the configuration for each event that
// changes it, apply each event to the catalog list, and fire the rebuild
// trigger once for every event that calls for it.
void catalog_watcher_task(UnboundedReceiver<WatchEvent> receiver, const Server& server,
                          const std::filesystem::path& root);

}  // namespace vorlane
