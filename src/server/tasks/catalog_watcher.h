#pragma once
// The program's own watcher, for clients that cannot register watched files:
// a file watcher over what server/catalog_watch_plan.h plans (the locale
// directories, every directory holding a catalog, the way from each to the
// workspace root, the root's own entries and those of the folders right
// below it, and the way back to every directory that held catalogs earlier
// in the session, the root included), whose events reach a
// background task through an unbounded channel. The task keeps
// `catalog_files` in step with the disk, reloads the configuration when one
// of the root's configuration files changes, and fires the rebuild trigger;
// it never loads a catalog itself.
//
// A file event edits the list at once. An event about a directory (one that
// appears, is deleted or is moved: a branch switch, `rm -rf` and a checkout,
// a regenerated folder), a watched directory lost, or events lost by the
// kernel call for a rescan instead: the workspace is walked again as at
// start-up, the list replaced whole and the watches planned anew for it.
// Fires and rescans wait until the events that ask for them pause, so that a
// burst gives one rescan and one rebuild.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "concurrency/unbounded_channel.h"
#include "server/server.h"
#include "util/file_watcher.h"

namespace vorlane {

// How long the events that ask for a fire or a rescan must pause before it
// comes, and the longest they can put it off.
inline constexpr std::chrono::milliseconds kRescanQuietPeriod{200};
inline constexpr std::chrono::milliseconds kRescanLongestWait{2000};

// Creates the watcher, watches `watches` (a WARN line for each directory that
// cannot be watched) and stores the watcher in the state. Returns the
// receiving side of its events, for catalog_watcher_task, which is started
// once the list they apply to is in place; meanwhile they wait in the
// channel. None, after one WARN line, when the watcher cannot be created;
// none also when a watcher is stored already (the new one is dropped).
// Never waits.
std::optional<UnboundedReceiver<WatchResult>> start_catalog_watcher(const Server& server,
                                                                    const std::vector<DirectoryWatch>& watches);

// Runs catalog_watcher_task on a loop of its own; `root` is the workspace
// root whose configuration files count.
void spawn_catalog_watcher_task(const Server& server, const std::filesystem::path& root,
                                UnboundedReceiver<WatchResult> receiver);

// The watcher's handler, on the watcher's thread: events and errors (events
// were lost, or a new directory could not be watched: the task rescans) go
// into the channel, and are dropped when the task is gone.
void forward_watch_event(const UnboundedSender<WatchResult>& sender, WatchResult result);

struct CatalogWatchOutcome {
    bool touched = false;  // the list or a listed catalog changed: rebuild
    bool rescan = false;  // about a directory: walk the workspace again
    friend bool operator==(const CatalogWatchOutcome&, const CatalogWatchOutcome&) = default;
};

// Applies one event to `catalog_files`: catalog paths only, open documents
// left to the editor; create adds, remove removes, modify adds or removes by
// whether the file is there now. An event about a directory changes nothing
// and asks for a rescan.
CatalogWatchOutcome apply_catalog_watch_event(ServerState& state, const WatchEvent& event);

// Whether `event` creates, changes, removes or renames one of the
// configuration files right in `root` (those anywhere else are not read), or
// the root itself (gone or back, with its configuration files).
bool changes_root_config(const WatchEvent& event, const std::filesystem::path& root);

// Remembers the directories of `catalogs` (as the workspace walk found them)
// among the places that held catalogs, watches what plan_catalog_watches
// gives for them and those places, a WARN line for each directory that
// cannot be watched,
// and returns `catalogs` followed by those of every directory watched anew:
// one written there after the walk passed and before the watch was in place
// is found so. Without a stored watcher, `catalogs` as they are.
std::vector<std::filesystem::path> watch_for_catalogs(const Server& server, const std::filesystem::path& root,
                                                      std::vector<std::filesystem::path> catalogs);

// The rescan: walks the workspace as the start-up does, watches what the
// catalogs found (and those listed before) call for, and replaces
// `catalog_files` whole. Fires the
// rebuild trigger when `fire` is set, when the list changed, or when one of
// `directories` (the paths of the directory events that asked for the
// rescan) holds a catalog listed before or after, whose file may have been
// replaced. True when it fired.
bool rescan_catalog_files(const Server& server, const std::filesystem::path& root,
                          const std::vector<std::filesystem::path>& directories, bool fire);

// What catalog_watcher_task did before it ended.
struct CatalogWatcherRun {
    std::size_t rescans = 0;
    std::size_t fires = 0;  // its own and its rescans'; not the configuration reloads'
};

// Until the channel closes: reload the configuration for each event that
// changes it and apply file events to the catalog list at once; once the
// events that ask for anything pause for `quiet_period` (or `longest_wait`
// after the first of them), or the channel closes, fire the rebuild trigger
// once for the file events, or run one rescan for the directory events
// (firing for both).
CatalogWatcherRun catalog_watcher_task(UnboundedReceiver<WatchResult> receiver, const Server& server,
                                       const std::filesystem::path& root,
                                       std::chrono::steady_clock::duration quiet_period = kRescanQuietPeriod,
                                       std::chrono::steady_clock::duration longest_wait = kRescanLongestWait);

}  // namespace vorlane
