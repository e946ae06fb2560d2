#pragma once
// A request, made from another thread, to stop work that runs child
// processes, and a way to wait until that work has ended. The process's end
// on a termination signal uses it: the signal's watcher asks, work in flight
// stops its child and removes its files, and only then does the process end.
//
// Once made, the request stays made: work not yet begun does not begin.
// Asking is async-signal-safe (an atomic store and a write to an eventfd);
// the eventfd lets a thread that polls other descriptors see the request
// without a wake-up of its own.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

namespace vorlane {

class StopRequest {
public:
    StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;
    ~StopRequest();

    // Marks work in flight until it goes out of scope.
    class Work {
    public:
        Work(Work&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
        Work& operator=(Work&&) = delete;
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;
        ~Work();

    private:
        friend class StopRequest;
        explicit Work(StopRequest* owner) : owner_(owner) {}
        StopRequest* owner_;
    };

    // Work that may begin: none once the stop has been asked for (the work
    // must not start then). Each Work must end before this object does.
    std::optional<Work> begin_work();

    // Asks for the stop. Any thread, any number of times.
    void request() noexcept;
    bool requested() const noexcept { return requested_.load(std::memory_order_acquire); }

    // Asks for the stop, then waits until no Work is in flight. Returns
    // whether any was in flight when asked (the first time).
    bool request_and_wait();

    // Readable once the stop has been asked for (never read from: it stays
    // readable); -1 when the system gave no eventfd, and then only
    // requested() tells.
    int fd() const noexcept { return fd_; }

private:
    std::atomic<bool> requested_{false};
    int fd_ = -1;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t in_flight_ = 0;
};

}  // namespace vorlane
