#include "util/stop_request.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace vorlane {

StopRequest::StopRequest() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopRequest::~StopRequest() {
    if (fd_ >= 0) ::close(fd_);
}

StopRequest::Work::~Work() {
    if (owner_ == nullptr) return;
    std::lock_guard lock(owner_->mutex_);
    if (--owner_->in_flight_ == 0) owner_->idle_.notify_all();
}

std::optional<StopRequest::Work> StopRequest::begin_work() {
    // Under the mutex, so that request_and_wait either sees this work or
    // this call sees the request: no work slips past the wait.
    std::lock_guard lock(mutex_);
    if (requested()) return std::nullopt;
    ++in_flight_;
    return Work(this);
}

void StopRequest::request() noexcept {
    // The descriptor first: whoever sees the flag may rely on the descriptor
    // being readable too (one that sees the descriptor first polls again
    // until the flag follows).
    if (fd_ >= 0) {
        const std::uint64_t one = 1;
        // Only fails when the counter is full, and then it is readable anyway.
        [[maybe_unused]] ssize_t written = ::write(fd_, &one, sizeof one);
    }
    requested_.store(true, std::memory_order_release);
}

bool StopRequest::request_and_wait() {
    std::unique_lock lock(mutex_);
    const bool had_work = in_flight_ > 0;
    request();
    idle_.wait(lock, [&] { return in_flight_ == 0; });
    return had_work;
}

}  // namespace vorlane
