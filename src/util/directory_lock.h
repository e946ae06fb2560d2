#pragma once
// An exclusive advisory lock (flock) on a directory, for work that must not
// overlap with the same work in another process (or another thread: each
// lock opens the directory anew). The directory itself is locked, so nothing
// is created in it; its descriptor is close-on-exec, so a child started while
// the lock is held does not keep it after the holder lets go, unless it is
// handed the descriptor (ProcessSpec::inherited_descriptor): the lock belongs
// to the open directory, so it then lasts until the holder has let go and
// every process that got the descriptor (the child's own children too) has
// ended. Letting go only closes the descriptor, never unlocks, so that a
// child keeps the lock whatever the holder does.
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "util/result.h"

namespace vorlane {

// Why the lock was not taken: the directory could not be opened or the file
// system refuses the lock (`error` is the errno, `message` its text; waiting
// would not help), or the caller gave up while it waited (`abandoned`).
struct LockError {
    int error = 0;
    std::string message;
    bool abandoned = false;
};

class DirectoryLock {
public:
    DirectoryLock() = default;  // holds nothing
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock();  // lets go

    bool held() const { return fd_ >= 0; }
    // The locked directory's close-on-exec descriptor, for a child that is to
    // hold the lock too; -1 when nothing is held. Never to be unlocked.
    int descriptor() const { return fd_; }

private:
    friend Result<DirectoryLock, LockError> lock_directory(const std::filesystem::path&, const std::function<bool()>&);
    explicit DirectoryLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Takes the lock on `directory`, waiting while another holder keeps it.
// `give_up`, when set, is asked while the lock is held elsewhere (every few
// milliseconds): true ends the wait with an abandoned error. Without it the
// wait lasts as long as the other holder keeps the lock.
Result<DirectoryLock, LockError> lock_directory(const std::filesystem::path& directory,
                                                const std::function<bool()>& give_up = {});

}  // namespace vorlane
