#include "server/pybabel_turns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorlane {
namespace {

// Polls until `condition` holds; generous, since a loaded machine is slow.
template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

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

TEST(PybabelTurns, OneAtATimeInTheOrderAsked) {
    PybabelTurns turns;
    Log log;
    std::optional<PybabelTurns::Turn> first = turns.wait_for_turn([] { return false; });
    ASSERT_TRUE(first);

    // Each waiter is queued (it asked whether to give up) before the next one asks.
    std::vector<std::thread> waiters;
    for (const char* name : {"b", "c", "d"}) {
        auto queued = std::make_shared<std::atomic<bool>>(false);
        waiters.emplace_back([&, name, queued] {
            auto turn = turns.wait_for_turn([queued] {
                *queued = true;
                return false;
            });
            ASSERT_TRUE(turn);
            log.hold(name);
        });
        ASSERT_TRUE(eventually([&] { return queued->load(); }));
    }
    // Nobody gets a turn while one is held.
    {
        std::lock_guard lock(log.mutex);
        EXPECT_TRUE(log.order.empty());
    }
    first.reset();

    // A crowd arriving at once: every one gets its turn, never two together.
    for (int i = 0; i < 8; ++i) {
        waiters.emplace_back([&] {
            auto turn = turns.wait_for_turn([] { return false; });
            ASSERT_TRUE(turn);
            log.hold("crowd");
        });
    }
    for (std::thread& waiter : waiters) waiter.join();
    ASSERT_EQ(log.order.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(log.order.begin(), log.order.begin() + 3),
              (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_FALSE(log.overlapped);
}

TEST(PybabelTurns, AWaiterThatGivesUpLeavesItsPlace) {
    PybabelTurns turns;
    std::optional<PybabelTurns::Turn> first = turns.wait_for_turn([] { return false; });
    ASSERT_TRUE(first);

    std::atomic<bool> b_queued{false};
    std::atomic<bool> b_gives_up{false};
    std::atomic<bool> b_got_turn{true};
    std::thread b([&] {
        b_got_turn = turns
                         .wait_for_turn([&] {
                             b_queued = true;
                             return b_gives_up.load();
                         })
                         .has_value();
    });
    ASSERT_TRUE(eventually([&] { return b_queued.load(); }));

    std::atomic<bool> c_queued{false};
    std::atomic<bool> c_got_turn{false};
    std::thread c([&] {
        auto turn = turns.wait_for_turn([&] {
            c_queued = true;
            return false;
        });
        c_got_turn = turn.has_value();
    });
    ASSERT_TRUE(eventually([&] { return c_queued.load(); }));

    b_gives_up = true;
    b.join();
    EXPECT_FALSE(b_got_turn);
    first.reset();
    c.join();
    EXPECT_TRUE(c_got_turn);

    // The turns are free again; one given up before it is taken is not taken.
    EXPECT_FALSE(turns.wait_for_turn([] { return true; }));
    EXPECT_TRUE(turns.wait_for_turn([] { return false; }));
}

}  // namespace
}  // namespace vorlane
