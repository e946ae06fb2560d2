#pragma once
// A recursive file-system watcher on inotify. Events are delivered to a
// handler on the watcher's own thread, which lives as long as the watcher
// (and, for entries that came before their watch, on set_watches' caller).
//
// Kinds: a file or directory appearing is Create, disappearing is Remove;
// a write, an attribute change and each side of a rename are Modify (the
// receiver checks what is there now); anything else is Other. A directory that
// appears below a recursively watched one (created or moved in) is watched at
// once and scanned, and everything found in it is reported as created, so
// files written into it before its watch was in place are not missed; below a
// directory watched for its own files only, it is reported and left alone. A
// kernel queue overflow, or a new directory that cannot be watched, reaches
// the handler as an error.
//
// Events about a directory say so (WatchEvent::directory), and so does the
// loss of a watched directory itself (deleted: Remove; moved: Modify, with the
// path it had). A watch belongs to a path, not to whatever directory was
// there when it began: a watched directory moved away is no longer watched
// (inotify would follow it and report its files under the old name), and
// set_watches() watches what is at each path now.
//
// A watch can be kept to some entries of its directory (none, to hear only of
// the directory's own loss): those stand on the way to a directory that is
// awaited, and each event about one of them is reported as a directory
// event, whatever it is. Nothing else that happens in the directory is
// reported (a busy folder above the workspace costs a lookup per event).
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/result.h"

namespace vorlane {

enum class WatchEventKind { Any, Access, Create, Modify, Remove, Other };

struct WatchEvent {
    WatchEventKind kind = WatchEventKind::Any;
    std::vector<std::filesystem::path> paths;
    // About a directory: one that appeared, went, was renamed or changed in
    // a watched directory, or a watched directory itself deleted or moved.
    bool directory = false;
    friend bool operator==(const WatchEvent&, const WatchEvent&) = default;
};

// A directory to watch: with everything below it, or only its own entries,
// or only some of them.
struct DirectoryWatch {
    std::filesystem::path directory;
    bool recursive = false;
    // When set, only the entries of these names are watched (sorted, each
    // once; none, for the directory's own loss alone), never recursively.
    std::optional<std::vector<std::string>> only_entries = std::nullopt;
    friend bool operator==(const DirectoryWatch&, const DirectoryWatch&) = default;
};

// What set_watches() changed.
struct WatchUpdate {
    // The directories watched now for all their entries that were not so
    // watched at that path before (each recursive entry's subdirectories
    // included), in plan order.
    std::vector<std::filesystem::path> added;
    // Directories that could not be watched, with the error; a directory
    // that is gone by then is left out (its parent's watch reports that).
    std::vector<std::pair<std::filesystem::path, std::string>> failed;
};

// An event, or the text of an error the watcher ran into.
using WatchResult = Result<WatchEvent>;
using WatchHandler = std::function<void(WatchResult)>;

class FileWatcher {
public:
    // Starts the watcher thread. Fails when inotify is not available (for
    // example when the per-user instance limit is reached).
    static Result<std::unique_ptr<FileWatcher>> create(WatchHandler handler);

    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Watches `directory` and every directory below it (symbolic links are
    // not followed). Fails when `directory` cannot be watched (absent, not a
    // directory, no permission, the watch limit reached); subdirectories that
    // cannot be watched are skipped.
    Result<std::monostate> watch_recursive(const std::filesystem::path& directory);

    // Watches the entries of `directory` itself, not what lies below its
    // subdirectories. A directory already watched recursively stays so. Fails
    // as watch_recursive does.
    Result<std::monostate> watch_directory(const std::filesystem::path& directory);

    // Watches exactly `plan`: each recursive entry with every directory below
    // it (links not followed), each other entry alone; every other watch is
    // dropped. A directory the plan names twice is watched for what either
    // asks. A path whose watch followed a directory that has since been
    // replaced there is watched anew. An entry a watch is newly kept to that
    // is a directory already (it came before its watch did) is reported to
    // the handler as created, from the calling thread. Calls are taken one at
    // a time.
    WatchUpdate set_watches(const std::vector<DirectoryWatch>& plan);

    // The directories watched now (each one inotify watch).
    std::size_t watch_count();

private:
    struct Watched {
        std::filesystem::path path;
        bool recursive = false;
        std::optional<std::vector<std::string>> only_entries = std::nullopt;  // as DirectoryWatch's
    };

    FileWatcher(int inotify_fd, int wake_fd, WatchHandler handler);

    Result<std::monostate> add_watch(const std::filesystem::path& directory, bool recursive);
    // Drops the watches of `directory` and of every directory below it.
    void drop_watches_below(const std::filesystem::path& directory);
    void add_tree(const std::filesystem::path& directory, std::vector<std::filesystem::path>* found);
    void run();
    void handle_buffer(const char* data, std::size_t length);

    int inotify_fd_;
    int wake_fd_;
    WatchHandler handler_;
    std::mutex update_mutex_;  // one set_watches() at a time; taken before mutex_
    std::mutex mutex_;  // guards directories_
    std::unordered_map<int, Watched> directories_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace vorlane
