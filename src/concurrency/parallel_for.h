#pragma once
// Runs independent pieces of work on all cores. Each index is handled exactly
// once; results go into slots the caller owns, so the outcome (and its order)
// does not depend on scheduling.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "concurrency/cpu_count.h"

namespace vorlane {

// Calls `work(i)` for every i in [0, count), spread over the usable CPUs.
// The first exception thrown by any call is rethrown here after every thread
// has finished.
template <typename Work>
void parallel_for(std::size_t count, Work&& work) {
    const std::size_t threads = std::min<std::size_t>(count, usable_cpu_count());
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto run = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failure_mutex);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        // A thread the system refuses is not a failure: the ones started, and
        // this one, take its share. Letting the exception leave here would
        // destroy running threads, which ends the program.
        try {
            pool.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    }
    run();
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}

// The results of `work(i)` for every i in [0, count), in index order, computed
// as `parallel_for` does.
template <typename Work>
auto parallel_map(std::size_t count, Work&& work) -> std::vector<decltype(work(std::size_t{0}))> {
    std::vector<decltype(work(std::size_t{0}))> results(count);
    parallel_for(count, [&](std::size_t i) { results[i] = work(i); });
    return results;
}

}  // namespace vorlane
