/*
 * Exercises WorkPool::for_each in three ways: several callers sharing one pool at once, a for_each
 * called from inside another's body, and bodies that throw for some indices. Each test counts
 * calls with atomics, so a skipped or repeated index shows up as a wrong count.
 */
#include "concurrency/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vorlane {
namespace {

TEST(WorkPool, CallersAtOnceShareTheThreadsAndEachIndexRunsOnce) {
    constexpr std::size_t kCallers = 3;
    constexpr std::size_t kCount = 200;
    WorkPool pool(3);  // two pool threads
    // One counter per (caller, index) pair at slot c * kCount + i, so caller 1, index 5 uses slot
    // 205; every slot must end at exactly 1.
    std::vector<std::atomic<int>> hits(kCallers * kCount);
    std::atomic<int> running{0};
    std::atomic<int> most_running{0};
    std::vector<std::thread> callers;
    for (std::size_t c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            pool.for_each(kCount, [&](std::size_t i) {
                const int now = ++running;
                // Raises most_running to the current count. A failed compare-exchange reloads
                // seen, and the loop stops as soon as a count at least this high is already
                // recorded.
                int seen = most_running.load();
                while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
                }
                // The sleep keeps bodies overlapping long enough for the peak count to mean
                // something.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++hits[c * kCount + i];
                --running;
            });
        });
    }
    for (std::thread& caller : callers) caller.join();
    for (const std::atomic<int>& hit : hits) ASSERT_EQ(hit.load(), 1);
    // The pool's two threads plus the three callers, never a set per caller.
    EXPECT_LE(most_running.load(), 5);
}

TEST(WorkPool, RangesHandedInFromInsideOneFinish) {
    WorkPool pool(2);
    std::atomic<int> inner{0};
    // Each of the 8 outer bodies runs an 8-index loop on the same pool, so 8 * 8 = 64 increments
    // are expected.
    pool.for_each(8, [&](std::size_t) { pool.for_each(8, [&](std::size_t) { ++inner; }); });
    EXPECT_EQ(inner.load(), 64);
}

TEST(WorkPool, FirstFailureIsRethrownAfterEveryIndexRan) {
    for (std::size_t threads : {0, 1, 4}) {
        WorkPool pool(threads);
        std::atomic<int> ran{0};
        EXPECT_THROW(pool.for_each(50,
                                   [&](std::size_t i) {
                                       ++ran;
                                       // Indices 3, 13, 23, 33 and 43 throw.
                                       if (i % 10 == 3) throw std::runtime_error("x");
                                   }),
                     std::runtime_error)
            << threads;
        // All 50 bodies must still run, so a failure does not cancel the indices that remain; this
        // is checked for pool sizes 0, 1 and 4.
        EXPECT_EQ(ran.load(), 50) << threads;
    }
}

}  // namespace
}  // namespace vorlane
