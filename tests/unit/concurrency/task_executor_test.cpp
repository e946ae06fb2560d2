/*
 * Tests TaskExecutor with an injected ThreadStarter that counts and can refuse thread starts, and
 * SerialQueue built on top of it. The checks cover the per-pool running bounds with excess tasks
 * queued, running tasks on the caller when no thread starts, one granted thread running tasks in
 * spawn order, and a serial queue that keeps post order and goes on after a task throws. Gate lets
 * tests hold tasks running, observe how many run at once, then release them.
 */
#include "concurrency/task_executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "concurrency/serial_queue.h"

namespace vorlane {
namespace {

// Counts running tasks and holds them until opened.
struct Gate {
    // Guards every field below; changed is notified on each change so wait_until can recheck its
    // condition.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    // The highest number of tasks ever inside pass at the same time.
    int max_running = 0;
    int finished = 0;
    bool open = false;

    // Counts the caller as running, then blocks until release; notifying before the wait lets a
    // test see the increment.
    void pass() {
        std::unique_lock lock(mutex);
        ++running;
        max_running = std::max(max_running, running);
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        --running;
        ++finished;
        changed.notify_all();
    }
    void wait_until(const std::function<bool()>& done) {
        std::unique_lock lock(mutex);
        changed.wait(lock, done);
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Starts real threads, counting them; refuses every one after `allowed`.
struct CountingStarter {
    // Shared so the count stays visible to the test after the starter is copied into the executor.
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    // A limit this large never refuses a start in these tests.
    int allowed = 1 << 30;

    ThreadStarter starter() const {
        return [started = started, allowed = allowed](std::function<void()> body) {
            if (started->load() >= allowed) {
                // Refuses the start with the error a failed thread creation raises.
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            ++*started;
            start_detached_thread(std::move(body));
        };
    }
};

TEST(TaskExecutor, EachPoolRunsAtMostItsBoundAndQueuesTheRest) {
    CountingStarter counter;
    // The limits bound the CPU pool at 3 and the blocking pool at 2, as the checks below show.
    TaskExecutor executor(ExecutorLimits{3, 2}, counter.starter());
    Gate cpu_gate;
    Gate blocking_gate;
    for (int i = 0; i < 200; ++i) {
        executor.spawn_cpu([&] { cpu_gate.pass(); });
        executor.spawn_blocking([&] { blocking_gate.pass(); });
    }
    cpu_gate.wait_until([&] { return cpu_gate.running == 3; });
    blocking_gate.wait_until([&] { return blocking_gate.running == 2; });
    // Gives any extra thread a moment to start before counting exactly 3 + 2 = 5.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counter.started->load(), 5);
    cpu_gate.release();
    blocking_gate.release();
    cpu_gate.wait_until([&] { return cpu_gate.finished == 200; });
    blocking_gate.wait_until([&] { return blocking_gate.finished == 200; });
    EXPECT_EQ(cpu_gate.max_running, 3);
    EXPECT_EQ(blocking_gate.max_running, 2);
    // Still 5 after 400 tasks: the executor reuses its threads instead of starting new ones.
    EXPECT_EQ(counter.started->load(), 5);
}

TEST(TaskExecutor, RefusedThreadsLoseNoTask) {
    // No thread at all: tasks run on the caller, before spawn returns.
    CountingStarter none;
    none.allowed = 0;
    TaskExecutor inline_executor(ExecutorLimits{4, 4}, none.starter());
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> ran_on;
    // With no thread allowed, each task runs on the caller before spawn_cpu returns, so ran_on is
    // filled without any synchronization.
    for (int i = 0; i < 3; ++i) inline_executor.spawn_cpu([&] { ran_on.push_back(std::this_thread::get_id()); });
    // The exception stays inside the executor; if it escaped spawn_blocking, the test would fail
    // here.
    inline_executor.spawn_blocking([&] { throw std::runtime_error("logged, not rethrown"); });
    EXPECT_EQ(ran_on, (std::vector<std::thread::id>(3, caller)));
    // A loop that cannot get its own thread is refused: start_loop returns false and the body
    // never runs.
    EXPECT_FALSE(inline_executor.start_loop([] { FAIL() << "a refused loop never runs"; }));

    // One thread granted: it runs everything, in spawn order.
    CountingStarter one;
    one.allowed = 1;
    TaskExecutor executor(ExecutorLimits{4, 4}, one.starter());
    Gate gate;
    std::mutex order_mutex;
    std::vector<int> order;
    // This task holds the only thread at the gate, so the next 50 tasks must queue behind it.
    executor.spawn_cpu([&] { gate.pass(); });
    for (int i = 0; i < 50; ++i) {
        executor.spawn_cpu([&, i] {
            std::lock_guard lock(order_mutex);
            order.push_back(i);
        });
    }
    gate.release();
    gate.wait_until([&] { return gate.finished == 1; });
    // Polls under the lock until all 50 queued tasks have run on the single thread.
    while (true) {
        std::lock_guard lock(order_mutex);
        if (order.size() == 50) break;
    }
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    // Exactly one thread ever started, so the ordering above comes from that thread alone.
    EXPECT_EQ(one.started->load(), 1);
}

TEST(SerialQueue, RunsOneTaskAtATimeInPostOrder) {
    // A CPU bound of 4 lets tasks run in parallel, so only the queue can keep its tasks apart.
    auto executor = std::make_shared<TaskExecutor>(ExecutorLimits{4, 1});
    auto queue = std::make_shared<SerialQueue>(executor, WorkKind::Cpu);
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    // Left without a lock: the test relies on the queue to run one task at a time.
    std::vector<int> order;  // touched by one task at a time
    std::promise<void> done;
    const int total = 1000;
    for (int i = 0; i < total; ++i) {
        queue->post([&, i] {
            if (running.fetch_add(1) != 0) ++overlaps;
            order.push_back(i);
            // Tasks 7, 107, 207 and so on throw after recording; each lowers running first so the
            // next task sees no overlap.
            if (i % 100 == 7) {
                running.fetch_sub(1);
                throw std::runtime_error("the next task still runs");
            }
            running.fetch_sub(1);
            // The tasks run in post order, so when the last one signals, all earlier ones have
            // finished.
            if (i == total - 1) done.set_value();
        });
        // Other work on the same pool meanwhile.
        executor->spawn_cpu([] { std::this_thread::yield(); });
    }
    done.get_future().wait();
    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace vorlane
