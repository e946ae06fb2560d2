#pragma once
// A recursive file-system watcher on inotify. Events are delivered to a
// handler on the watcher's own thread, which lives as long as the watcher.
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
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "util/result.h"

namespace vorlane {

enum class WatchEventKind { Any, Access, Create, Modify, Remove, Other };

struct WatchEvent {
    WatchEventKind kind = WatchEventKind::Any;
    std::vector<std::filesystem::path> paths;
    friend bool operator==(const WatchEvent&, const WatchEvent&) = default;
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

private:
    struct Watched {
        std::filesystem::path path;
        bool recursive = false;
    };

    FileWatcher(int inotify_fd, int wake_fd, WatchHandler handler);

    Result<std::monostate> add_watch(const std::filesystem::path& directory, bool recursive);
    void add_tree(const std::filesystem::path& directory, std::vector<std::filesystem::path>* found);
    void run();
    void handle_buffer(const char* data, std::size_t length);

    int inotify_fd_;
    int wake_fd_;
    WatchHandler handler_;
    std::mutex mutex_;  // guards directories_
    std::unordered_map<int, Watched> directories_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace vorlane
