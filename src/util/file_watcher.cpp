#include "util/file_watcher.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "util/fs_walk.h"
#include "util/path_key.h"

namespace vorlane {

namespace {

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string errno_text(int error) { return std::strerror(error); }

using EntryNames = std::optional<std::vector<std::string>>;

// What two watches of one directory ask for together: all entries when
// either does, else the names of both.
EntryNames merged(const EntryNames& a, const EntryNames& b) {
    if (!a || !b) return std::nullopt;
    std::vector<std::string> names = *a;
    names.insert(names.end(), b->begin(), b->end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The names of `now` that `before` did not take in: all of them when nothing
// was watched (`watched` false).
std::vector<std::string> newly_kept(bool watched, const EntryNames& before, const EntryNames& now) {
    if (!now || (watched && !before)) return {};
    std::vector<std::string> names;
    for (const std::string& name : *now) {
        if (!watched || !std::binary_search(before->begin(), before->end(), name)) names.push_back(name);
    }
    return names;
}

// The directories a plan names, each once (by PathKey; recursive when any
// entry asks for it, and then for all its entries), each recursive entry
// followed by those below it.
std::vector<DirectoryWatch> directories_of(const std::vector<DirectoryWatch>& plan) {
    std::vector<DirectoryWatch> directories;
    std::unordered_map<PathKey, std::size_t> seen;
    const auto take = [&](const std::filesystem::path& directory, bool recursive, const EntryNames& only) {
        auto [at, inserted] = seen.emplace(PathKey(directory), directories.size());
        if (inserted) {
            directories.push_back({directory, recursive, recursive ? std::nullopt : only});
            return;
        }
        DirectoryWatch& watch = directories[at->second];
        watch.recursive = watch.recursive || recursive;
        watch.only_entries = watch.recursive ? std::nullopt : merged(watch.only_entries, only);
    };
    for (const DirectoryWatch& entry : plan) {
        take(entry.directory, entry.recursive, entry.only_entries);
        if (!entry.recursive) continue;
        walk_directory(
            entry.directory, [](const std::filesystem::path&) { return true; },
            [&](const WalkEntry& found) {
                if (found.kind == WalkEntryKind::Directory && found.path != entry.directory) {
                    take(found.path, true, std::nullopt);
                }
            });
    }
    return directories;
}

}  // namespace

Result<std::unique_ptr<FileWatcher>> FileWatcher::create(WatchHandler handler) {
    const int inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd < 0) return Result<std::unique_ptr<FileWatcher>>::err(errno_text(errno));
    const int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd < 0) {
        const int error = errno;
        ::close(inotify_fd);
        return Result<std::unique_ptr<FileWatcher>>::err(errno_text(error));
    }
    std::unique_ptr<FileWatcher> watcher(new FileWatcher(inotify_fd, wake_fd, std::move(handler)));
    watcher->thread_ = std::thread([raw = watcher.get()] { raw->run(); });
    return Result<std::unique_ptr<FileWatcher>>::ok(std::move(watcher));
}

FileWatcher::FileWatcher(int inotify_fd, int wake_fd, WatchHandler handler)
    : inotify_fd_(inotify_fd), wake_fd_(wake_fd), handler_(std::move(handler)) {}

FileWatcher::~FileWatcher() {
    stopping_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_fd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(inotify_fd_);
    ::close(wake_fd_);
}

Result<std::monostate> FileWatcher::add_watch(const std::filesystem::path& directory, bool recursive) {
    const int wd = inotify_add_watch(inotify_fd_, directory.c_str(), kWatchMask);
    if (wd < 0) return Result<std::monostate>::err(errno_text(errno));
    std::lock_guard lock(mutex_);
    // The same directory watched twice has one watch descriptor: it stays
    // recursive once it was asked to be.
    Watched& watched = directories_[wd];
    watched.path = directory;
    watched.recursive = watched.recursive || recursive;
    watched.only_entries.reset();
    return Result<std::monostate>::ok({});
}

Result<std::monostate> FileWatcher::watch_recursive(const std::filesystem::path& directory) {
    auto added = add_watch(directory, true);
    if (!added) return added;
    walk_directory(
        directory, [](const std::filesystem::path&) { return true; },
        [&](const WalkEntry& entry) {
            if (entry.kind == WalkEntryKind::Directory && entry.path != directory) add_watch(entry.path, true);
        });
    return added;
}

Result<std::monostate> FileWatcher::watch_directory(const std::filesystem::path& directory) {
    return add_watch(directory, false);
}

void FileWatcher::drop_watches_below(const std::filesystem::path& directory) {
    std::lock_guard lock(mutex_);
    for (auto it = directories_.begin(); it != directories_.end();) {
        if (is_same_or_below(it->second.path, directory)) {
            inotify_rm_watch(inotify_fd_, it->first);
            it = directories_.erase(it);
        } else {
            ++it;
        }
    }
}

WatchUpdate FileWatcher::set_watches(const std::vector<DirectoryWatch>& plan) {
    std::lock_guard update(update_mutex_);
    WatchUpdate result;
    std::unordered_map<PathKey, int> watched_at;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [wd, watched] : directories_) watched_at.emplace(PathKey(watched.path), wd);
    }
    std::unordered_set<int> kept;
    std::vector<std::filesystem::path> awaited;  // entries a watch is newly kept to
    for (const DirectoryWatch& wanted : directories_of(plan)) {
        const int wd = inotify_add_watch(inotify_fd_, wanted.directory.c_str(), kWatchMask);
        if (wd < 0) {
            const int error = errno;
            if (error != ENOENT && error != ENOTDIR) result.failed.emplace_back(wanted.directory, errno_text(error));
            continue;
        }
        kept.insert(wd);
        const PathKey key(wanted.directory);
        std::lock_guard lock(mutex_);
        // The path was watched through another directory, which went
        // elsewhere (or away) since: that watch no longer belongs to it.
        if (auto before = watched_at.find(key); before != watched_at.end() && before->second != wd) {
            if (!kept.contains(before->second)) {
                inotify_rm_watch(inotify_fd_, before->second);
                directories_.erase(before->second);
            }
        }
        auto [at, inserted] = directories_.try_emplace(wd);
        const bool watched = !inserted && PathKey(at->second.path) == key;
        if (!wanted.only_entries && (!watched || at->second.only_entries)) result.added.push_back(wanted.directory);
        for (const std::string& name : newly_kept(watched, at->second.only_entries, wanted.only_entries)) {
            awaited.push_back(wanted.directory / name);
        }
        at->second = Watched{wanted.directory, wanted.recursive, wanted.only_entries};
    }
    {
        std::lock_guard lock(mutex_);
        for (auto it = directories_.begin(); it != directories_.end();) {
            if (kept.contains(it->first)) {
                ++it;
            } else {
                inotify_rm_watch(inotify_fd_, it->first);
                it = directories_.erase(it);
            }
        }
    }
    // One that came before its watch did is told as the watch would have.
    for (const std::filesystem::path& entry : awaited) {
        if (is_real_directory(entry)) handler_(WatchResult::ok(WatchEvent{WatchEventKind::Create, {entry}, true}));
    }
    return result;
}

std::size_t FileWatcher::watch_count() {
    std::lock_guard lock(mutex_);
    return directories_.size();
}

// Watches a directory that just appeared and everything below it; `found`
// collects what is already inside.
void FileWatcher::add_tree(const std::filesystem::path& directory, std::vector<std::filesystem::path>* found) {
    auto added = add_watch(directory, true);
    if (!added) {
        handler_(WatchResult::err("failed to watch " + directory.string() + ": " + added.error()));
        return;
    }
    walk_directory(
        directory, [](const std::filesystem::path&) { return true; },
        [&](const WalkEntry& entry) {
            if (entry.path == directory) return;
            if (entry.kind == WalkEntryKind::Directory) {
                auto sub = add_watch(entry.path, true);
                if (!sub) handler_(WatchResult::err("failed to watch " + entry.path.string() + ": " + sub.error()));
            }
            found->push_back(entry.path);
        });
}

void FileWatcher::run() {
    // inotify records are aligned like struct inotify_event.
    alignas(struct inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    while (!stopping_) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            handler_(WatchResult::err("poll failed: " + errno_text(errno)));
            return;
        }
        if (stopping_ || (fds[1].revents & POLLIN)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        while (true) {
            const ssize_t length = ::read(inotify_fd_, buffer, sizeof buffer);
            if (length <= 0) break;  // EAGAIN: drained
            handle_buffer(buffer, static_cast<std::size_t>(length));
        }
    }
}

void FileWatcher::handle_buffer(const char* data, std::size_t length) {
    std::size_t offset = 0;
    while (offset + sizeof(struct inotify_event) <= length) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(data + offset);
        offset += sizeof(struct inotify_event) + event->len;

        if (event->mask & IN_Q_OVERFLOW) {
            handler_(WatchResult::err("the inotify event queue overflowed; events were lost"));
            continue;
        }
        std::filesystem::path path;
        bool recursive = false;
        bool kept_to_some = false;
        {
            std::lock_guard lock(mutex_);
            auto it = directories_.find(event->wd);
            if (it == directories_.end()) continue;
            if (event->mask & IN_IGNORED) {
                directories_.erase(it);
                continue;
            }
            path = it->second.path;
            recursive = it->second.recursive;
            const EntryNames& only = it->second.only_entries;
            kept_to_some = only.has_value();
            if (kept_to_some && !(event->mask & (IN_DELETE_SELF | IN_UNMOUNT | IN_MOVE_SELF))) {
                // Only the named entries count, not the directory's own
                // changes nor its other entries.
                if (event->len == 0 || !std::binary_search(only->begin(), only->end(), std::string(event->name))) {
                    continue;
                }
            }
        }
        if (event->mask & (IN_DELETE_SELF | IN_UNMOUNT)) {
            // Its IN_IGNORED, which follows, ends the watch.
            handler_(WatchResult::ok(WatchEvent{WatchEventKind::Remove, {path}, true}));
            continue;
        }
        if (event->mask & IN_MOVE_SELF) {
            // The directory left this path (its parent, when watched, said
            // so first, and its watches are gone already): the watch would
            // follow it and report its files under a name they no longer have.
            drop_watches_below(path);
            handler_(WatchResult::ok(WatchEvent{WatchEventKind::Modify, {path}, true}));
            continue;
        }
        if (event->len > 0) path /= std::string(event->name);  // NUL-padded

        // Only a recursive watch takes in the directories that appear in it.
        // An entry a watch is kept to stands on the way to a directory.
        const bool is_directory = (event->mask & IN_ISDIR) != 0 || kept_to_some;
        const bool new_tree = is_directory && recursive;
        if (event->mask & IN_CREATE) {
            WatchEvent created{WatchEventKind::Create, {path}, is_directory};
            if (new_tree) add_tree(path, &created.paths);
            handler_(WatchResult::ok(std::move(created)));
        } else if (event->mask & IN_DELETE) {
            handler_(WatchResult::ok(WatchEvent{WatchEventKind::Remove, {path}, is_directory}));
        } else if (event->mask & IN_MOVED_FROM) {
            // The watches below follow the directory to wherever it went;
            // drop them, the other side of the move watches it again.
            if (is_directory) drop_watches_below(path);
            handler_(WatchResult::ok(WatchEvent{WatchEventKind::Modify, {path}, is_directory}));
        } else if (event->mask & IN_MOVED_TO) {
            handler_(WatchResult::ok(WatchEvent{WatchEventKind::Modify, {path}, is_directory}));
            if (new_tree) {
                WatchEvent inside{WatchEventKind::Create, {}, true};
                add_tree(path, &inside.paths);
                if (!inside.paths.empty()) handler_(WatchResult::ok(std::move(inside)));
            }
        } else if (event->mask & (IN_MODIFY | IN_ATTRIB)) {
            handler_(WatchResult::ok(WatchEvent{WatchEventKind::Modify, {path}, is_directory}));
        }
    }
}

}  // namespace vorlane
