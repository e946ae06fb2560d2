#pragma once
// A fixed set of threads that runs the index ranges of every caller who hands
// it one, so that work started from several places at once (loading catalogs
// while sources are extracted) shares the cores instead of each starting a
// thread per core. A caller runs its own range too, so a range handed in
// from inside another one (or with every thread busy) still finishes; the
// threads never wait for each other.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "concurrency/cpu_count.h"

namespace vorlane {

class WorkPool {
public:
    // `threads` counts the caller: threads - 1 are started (none for 0 or 1).
    explicit WorkPool(std::size_t threads = usable_cpu_count());
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Calls `work(i)` for every i in [0, count), each exactly once, on the
    // pool's threads and this one; returns when all are done. The first
    // exception thrown by any call is rethrown here.
    void for_each(std::size_t count, const std::function<void(std::size_t)>& work);

private:
    struct Range {
        const std::function<void(std::size_t)>* work = nullptr;
        std::size_t count = 0;
        std::atomic<std::size_t> next{0};
        std::size_t helpers = 0;  // pool threads inside run(); guarded by the pool's mutex
        std::mutex failure_mutex;
        std::exception_ptr failure;
    };

    static void run(Range& range);
    void serve();

    std::mutex mutex_;
    std::condition_variable work_available_;
    std::condition_variable helper_left_;
    std::deque<Range*> ranges_;  // open ranges, oldest first
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// `pool->for_each` with a pool, `parallel_for` without one.
void parallel_for_in(WorkPool* pool, std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace vorlane
