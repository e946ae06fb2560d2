/*
 * Tests the concurrency building blocks: RwLock's writer-first fairness, shared reads and
 * whole-value replace, WriteOnce's first-write-wins cell, ConcurrentMap's keyed operations, and
 * the rebuild channel's coalescing, closing and timeout rules, including runs on a manual clock.
 * Threads are ordered with short sleeps and polling, so the ordering checks assume that a few
 * milliseconds let a blocked thread reach its wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "concurrency/concurrent_map.h"
#include "concurrency/rebuild_trigger.h"
#include "concurrency/rw_lock.h"
#include "concurrency/write_once.h"

namespace vorlane {
namespace {

using namespace std::chrono_literals;

// Spins (with short sleeps) until `done` holds; the test's own timeout ends a hang.
template <typename F>
void wait_until(F done) {
    while (!done()) std::this_thread::sleep_for(1ms);
}

TEST(FairRwLock, AWaitingWriterHoldsBackLaterReaders) {
    RwLock<int> lock(0);
    std::vector<std::string> order;
    std::mutex order_mutex;
    auto record = [&](std::string what) {
        std::lock_guard guard(order_mutex);
        order.push_back(std::move(what));
    };

    // Held through a unique_ptr so the read can end in the middle of the test with reset.
    auto first_reader = std::make_unique<RwLock<int>::ReadGuard>(lock.read());
    std::atomic<bool> writer_waiting{false};
    std::thread writer([&] {
        // The flag is set just before write() blocks, so the sleep below covers the gap until the
        // writer is really queued.
        writer_waiting = true;
        auto guard = lock.write();
        *guard = 1;
        record("writer");
    });
    wait_until([&] { return writer_waiting.load(); });
    std::this_thread::sleep_for(20ms);  // let the writer queue up
    std::atomic<int> late_value{-1};
    // Arrives while the writer waits: a fair lock must make this reader wait too, even though only
    // readers hold the lock.
    std::thread late_reader([&] {
        auto guard = lock.read();
        late_value = *guard;
        record("late reader");
    });
    std::this_thread::sleep_for(20ms);
    {
        std::lock_guard guard(order_mutex);
        EXPECT_TRUE(order.empty());  // neither passed the first reader
    }
    // Ending the only read lets the queued writer in first; the late reader then sees the value
    // the writer stored.
    first_reader.reset();
    writer.join();
    late_reader.join();
    EXPECT_EQ(order, (std::vector<std::string>{"writer", "late reader"}));
    EXPECT_EQ(late_value, 1);
}

TEST(FairRwLock, ReadersShareAndReplaceSwapsWhole) {
    RwLock<std::vector<int>> lock(std::vector<int>{1});
    {
        auto a = lock.read();
        auto b = lock.read();  // a second reader does not wait
        EXPECT_EQ(a->size(), 1u);
        EXPECT_EQ(b->size(), 1u);
    }
    // replace installs a whole new vector at once, so the next reader sees all three elements.
    lock.replace({1, 2, 3});
    EXPECT_EQ(lock.read()->size(), 3u);
}

TEST(WriteOnce, KeepsTheFirstValue) {
    WriteOnce<std::string> cell;
    EXPECT_EQ(cell.get(), nullptr);
    // Only the first set stores its value and returns true; later ones leave it in place and
    // return false.
    EXPECT_TRUE(cell.set("first"));
    EXPECT_FALSE(cell.set("second"));
    ASSERT_NE(cell.get(), nullptr);
    EXPECT_EQ(*cell.get(), "first");
}

TEST(ConcurrentMap, BasicOperations) {
    ConcurrentMap<std::string, int> map;
    EXPECT_FALSE(map.get("a"));
    map.insert_or_assign("a", 1);
    // The key already exists, so the stored 1 comes back rather than the factory's 9.
    EXPECT_EQ(map.get_or_insert_with("a", [] { return 9; }), 1);
    EXPECT_EQ(map.get_or_insert_with("b", [] { return 2; }), 2);
    EXPECT_TRUE(map.modify("a", [](int& v) { v += 10; }));
    EXPECT_FALSE(map.modify("zz", [](int& v) { v = 0; }));
    // read returns whatever the function returns: (1 + 10) * 2 = 22.
    EXPECT_EQ(map.read("a", [](const int& v) { return v * 2; }), 22);
    EXPECT_EQ(map.size(), 2u);
    // remove gives back the removed value.
    EXPECT_EQ(map.remove("b"), 2);
    EXPECT_FALSE(map.contains("b"));
    auto entries = map.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (std::pair<std::string, int>{"a", 11}));
}

TEST(RebuildChannel, FiresCoalesceAndTheFirstWaitWaitsForAFire) {
    auto [sender, receiver] = make_rebuild_channel();
    // Before any send, a wait ends by timeout rather than reporting a change.
    EXPECT_EQ(receiver.wait_for(10ms), RebuildWait::TimedOut);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(sender.send());
    // Ten sends collapse into one pending change, which the first wait consumes.
    EXPECT_EQ(receiver.wait_for(0ms), RebuildWait::Changed);
    EXPECT_EQ(receiver.wait_for(10ms), RebuildWait::TimedOut);  // ten fires, one change

    std::thread late([&fire = sender] {
        std::this_thread::sleep_for(10ms);
        fire.send();
    });
    // changed() blocks until the late send arrives, then reports true.
    EXPECT_TRUE(receiver.changed());
    late.join();
}

TEST(RebuildChannel, ClosesWhenTheSenderGoes) {
    auto channel = make_rebuild_channel();
    {
        RebuildSender sender = std::move(channel.first);
        sender.send();
    }
    // A change sent before the sender went away is still delivered once.
    EXPECT_EQ(channel.second.wait_for(0ms), RebuildWait::Changed);  // the last send still counts
    // With the change consumed and no sender left, changed() returns false instead of blocking.
    EXPECT_FALSE(channel.second.changed());
}

// On a manual clock a wait times out when the clock reaches its deadline,
// not before, and a send still ends it at once.
TEST(RebuildChannel, AManualClockEndsAWaitOnlyAtItsDeadline) {
    auto [sender, receiver, clock] = make_rebuild_channel_with_manual_clock();
    // A zero wait times out at once, even though the manual clock never moves.
    EXPECT_EQ(receiver.wait_for(0ms), RebuildWait::TimedOut);
    RebuildWait result = RebuildWait::Closed;
    std::thread waiter([&, &receiver = receiver] { result = receiver.wait_for(100ms); });
    // Advancing only after the receiver blocks makes sure the deadline is measured from the
    // clock's time at that moment.
    clock.wait_until_receiver_waits();
    clock.advance(99ms);
    clock.wait_until_receiver_waits();  // the deadline is still ahead
    clock.advance(1ms);
    waiter.join();
    EXPECT_EQ(result, RebuildWait::TimedOut);

    std::thread fired([&, &receiver = receiver] { result = receiver.wait_for(100ms); });
    clock.wait_until_receiver_waits();
    // A send ends the wait without any clock advance.
    sender.send();
    fired.join();
    EXPECT_EQ(result, RebuildWait::Changed);
}

TEST(RebuildChannel, SendFailsWithoutReceiver) {
    auto channel = make_rebuild_channel();
    { RebuildReceiver gone = std::move(channel.second); }
    // send reports false once the receiver is gone.
    EXPECT_FALSE(channel.first.send());
}

}  // namespace
}  // namespace vorlane
