#include "util/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace vorlane {

namespace {

// The pause between two tries of a waiter that may give up: short at first,
// so a lock let go soon is taken soon, then longer.
constexpr auto kFirstPause = std::chrono::milliseconds(2);
constexpr auto kLongestPause = std::chrono::milliseconds(50);

LockError system_error(int error) { return LockError{error, std::strerror(error), false}; }

}  // namespace

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// Closing the descriptor lets go of the lock, for this holder: a child that
// inherited it keeps it (LOCK_UN would end it for every holder).
DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
}

Result<DirectoryLock, LockError> lock_directory(const std::filesystem::path& directory,
                                                const std::function<bool()>& give_up) {
    using R = Result<DirectoryLock, LockError>;
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return R::err(system_error(errno));
    DirectoryLock lock(fd);  // closes the descriptor on every way out

    // Without a way to give up, the kernel does the waiting.
    const int operation = give_up ? LOCK_EX | LOCK_NB : LOCK_EX;
    auto pause = kFirstPause;
    while (::flock(fd, operation) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) return R::err(system_error(error));
        if (give_up()) return R::err(LockError{0, "", true});
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::milliseconds>(pause * 2, kLongestPause);
    }
    return R::ok(std::move(lock));
}

}  // namespace vorlane
