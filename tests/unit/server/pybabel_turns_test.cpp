#include "server/pybabel_turns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "concurrency/task_executor.h"
#include "test_support/eventually.h"

namespace vorlane {
namespace {

// Records who held a turn, in order, and whether two ever overlapped.
struct Log {
    std::mutex mutex;
    std::vector<std::string> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};

    void hold(const std::string& name) {
        if (inside.fetch_add(1) != 0) overlapped = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            std::lock_guard lock(mutex);
            order.push_back(name);
        }
        inside.fetch_sub(1);
    }
};

// A gate a run waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened_changed;
    bool opened = false;

    void wait() {
        std::unique_lock lock(mutex);
        opened_changed.wait(lock, [&] { return opened; });
    }
    void open() {
        std::lock_guard lock(mutex);
        opened = true;
        opened_changed.notify_all();
    }
};

std::size_t count(Log& log) {
    std::lock_guard lock(log.mutex);
    return log.order.size();
}

// Gives "a" the turn and keeps it there until `gate` opens; true once "a" runs.
bool hold_first_turn(PybabelTurns& turns, const std::shared_ptr<TaskExecutor>& executor, Gate& gate, Log& log) {
    auto running = std::make_shared<std::atomic<bool>>(false);
    turns.take_turn(
        executor, [] { return false; },
        [&gate, &log, running] {
            *running = true;
            gate.wait();
            log.hold("a");
        });
    return eventually([&] { return running->load(); });
}

TEST(PybabelTurns, OneAtATimeInTheOrderAsked) {
    // Two blocking threads for eleven commands: a waiting command holds none.
    auto executor = std::make_shared<TaskExecutor>(ExecutorLimits{1, 2});
    PybabelTurns turns;
    Log log;
    Gate gate;
    ASSERT_TRUE(hold_first_turn(turns, executor, gate, log));
    for (const char* name : {"b", "c", "d"}) {
        turns.take_turn(
            executor, [] { return false; }, [&log, name] { log.hold(name); });
    }
    // A crowd arriving at once: every one gets its turn, never two together.
    std::vector<std::thread> crowd;
    for (int i = 0; i < 8; ++i) {
        crowd.emplace_back([&] {
            turns.take_turn(
                executor, [] { return false; }, [&] { log.hold("crowd"); });
        });
    }
    for (std::thread& thread : crowd) thread.join();

    // Other blocking work still finds a thread while the commands wait.
    std::atomic<bool> other_ran{false};
    executor->spawn_blocking([&] { other_ran = true; });
    EXPECT_TRUE(eventually([&] { return other_ran.load(); }));
    // Nobody gets a turn while one is held.
    EXPECT_EQ(count(log), 0u);

    gate.open();
    ASSERT_TRUE(eventually([&] { return count(log) == 12; }));
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(std::vector<std::string>(log.order.begin(), log.order.begin() + 4),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_FALSE(log.overlapped);
}

TEST(PybabelTurns, AWaiterThatGivesUpLeavesItsPlace) {
    auto executor = std::make_shared<TaskExecutor>(ExecutorLimits{1, 2});
    PybabelTurns turns;
    Log log;
    Gate gate;
    ASSERT_TRUE(hold_first_turn(turns, executor, gate, log));

    std::atomic<bool> b_gives_up{false};
    turns.take_turn(
        executor, [&] { return b_gives_up.load(); }, [&] { log.hold("b"); });
    turns.take_turn(
        executor, [] { return false; }, [&] { log.hold("c"); });
    b_gives_up = true;
    gate.open();
    ASSERT_TRUE(eventually([&] { return count(log) == 2; }));

    // The turns are free again; one given up before its turn runs nothing.
    turns.take_turn(
        executor, [] { return true; }, [&] { log.hold("e"); });
    turns.take_turn(
        executor, [] { return false; }, [&] { log.hold("f"); });
    ASSERT_TRUE(eventually([&] { return count(log) == 3; }));
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.order, (std::vector<std::string>{"a", "c", "f"}));
}

TEST(PybabelTurns, WaitUntilIdleReturnsOnceEveryTurnIsOver) {
    auto executor = std::make_shared<TaskExecutor>(ExecutorLimits{1, 2});
    PybabelTurns turns;
    turns.wait_until_idle();  // nothing queued: at once
    Log log;
    Gate gate;
    ASSERT_TRUE(hold_first_turn(turns, executor, gate, log));
    turns.take_turn(
        executor, [] { return true; }, [&] { log.hold("given up"); });
    turns.take_turn(
        executor, [] { return false; }, [&] { log.hold("b"); });

    std::atomic<bool> idle{false};
    std::thread waiter([&] {
        turns.wait_until_idle();
        idle = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(idle.load());  // the first turn is still held
    gate.open();
    waiter.join();
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.order, (std::vector<std::string>{"a", "b"}));
}

TEST(PybabelTurns, StopAllStopsTheRunningCommandAndStartsNoOther) {
    auto executor = std::make_shared<TaskExecutor>(ExecutorLimits{1, 2});
    PybabelTurns turns;
    Log log;
    // The running command ends once it is told to stop (as its pybabel would).
    std::atomic<bool> running{false};
    turns.take_turn(
        executor, [] { return false; },
        [&] {
            running = true;
            while (!turns.interrupt().requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            log.hold("a");
        });
    turns.take_turn(
        executor, [] { return false; }, [&] { log.hold("queued"); });
    ASSERT_TRUE(eventually([&] { return running.load(); }));

    // It returns only once the running command has ended, and says one ran.
    EXPECT_TRUE(turns.stop_all());
    EXPECT_EQ(count(log), 1u);
    EXPECT_FALSE(turns.stop_all());
    turns.take_turn(
        executor, [] { return false; }, [&] { log.hold("later"); });
    turns.wait_until_idle();
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.order, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace vorlane
