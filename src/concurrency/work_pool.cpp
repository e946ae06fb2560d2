/*
 * Runs index ranges on a fixed set of threads started at construction plus the calling thread.
 * for_each publishes its stack-held Range on a shared list and wakes the threads, which serve the
 * oldest range with indices left; every runner claims indices through the range's atomic counter.
 * Pool threads count themselves as helpers, and for_each removes its range and waits for the
 * helper count to reach zero before the Range leaves scope. The first exception recorded is
 * rethrown to the caller.
 */
#include "concurrency/work_pool.h"

#include <algorithm>
#include <system_error>

#include "concurrency/parallel_for.h"

namespace vorlane {

WorkPool::WorkPool(std::size_t threads) {
    // Starting at 1 leaves the caller's share: threads = 4 starts 3.
    for (std::size_t t = 1; t < threads; ++t) {
        // A thread the system refuses is not a failure: callers run their
        // ranges themselves anyway.
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            // Keeps the threads already started.
            break;
        }
    }
}

WorkPool::~WorkPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_available_.notify_all();
    // serve returns only once the list is empty, so ranges still listed are finished before the
    // join.
    for (std::thread& thread : threads_) thread.join();
}

void WorkPool::run(Range& range) {
    // fetch_add hands each index to exactly one runner; next may run past count, which only ends
    // the loop.
    for (std::size_t i = range.next.fetch_add(1); i < range.count; i = range.next.fetch_add(1)) {
        try {
            (*range.work)(i);
        } catch (...) {
            // Only the first failure is kept; the remaining indices still run.
            std::lock_guard<std::mutex> lock(range.failure_mutex);
            if (!range.failure) range.failure = std::current_exception();
        }
    }
}

void WorkPool::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        work_available_.wait(lock, [&] { return stopping_ || !ranges_.empty(); });
        if (ranges_.empty()) return;  // stopping, nothing left
        Range* range = ranges_.front();
        // An exhausted range is popped so later ranges get served; for_each's erase tolerates it
        // being gone.
        if (range->next.load() >= range->count) {
            ranges_.pop_front();  // every index handed out
            continue;
        }
        ++range->helpers;
        lock.unlock();
        run(*range);
        lock.lock();
        // Wakes the for_each waiting for its range's helpers.
        if (--range->helpers == 0) helper_left_.notify_all();
    }
}

void WorkPool::for_each(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (count == 0) return;
    Range range;
    range.work = &work;
    range.count = count;
    // Nothing to share: the range runs inline and never enters the list.
    if (threads_.empty() || count == 1) {
        run(range);
        if (range.failure) std::rethrow_exception(range.failure);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ranges_.push_back(&range);
    }
    work_available_.notify_all();
    run(range);
    {
        // No thread may take the range up once it is gone from the list; the
        // ones inside it finish their last index first.
        std::unique_lock<std::mutex> lock(mutex_);
        ranges_.erase(std::remove(ranges_.begin(), ranges_.end(), &range), ranges_.end());
        // The Range lives on this stack frame, so returning before every helper leaves would free
        // memory they still read.
        helper_left_.wait(lock, [&] { return range.helpers == 0; });
    }
    if (range.failure) std::rethrow_exception(range.failure);
}

void parallel_for_in(WorkPool* pool, std::size_t count, const std::function<void(std::size_t)>& work) {
    if (pool != nullptr) {
        pool->for_each(count, work);
    } else {
        parallel_for(count, work);
    }
}

}  // namespace vorlane
