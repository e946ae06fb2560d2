/*
 * Tests OutputQueue, a FIFO of outgoing messages. An entry pushed with a key, here a document URI,
 * replaces a waiting entry with the same key in that entry's place instead of being appended. Once
 * an entry is popped for writing it can no longer be replaced, and clear forgets keys as well.
 * Slots number the pushes: last_slot is the newest and first_slot is the oldest still waiting,
 * empty when none are.
 */
#include "lsp/output_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane::lsp {
namespace {

std::vector<std::string> drain(OutputQueue& queue) {
    std::vector<std::string> out;
    while (auto entry = queue.pop()) out.push_back(entry->data);
    return out;
}

// Eight pushes leave five entries. "a.py v3" sits where "a.py v1" was, between the two answers,
// and "b.py v2" sits where "b.py v1" was.
TEST(OutputQueue, ALaterPublishReplacesTheWaitingOneInItsPlace) {
    OutputQueue queue;
    queue.push("answer 1");
    queue.push("a.py v1", "file:///a.py");
    queue.push("answer 2");
    queue.push("b.py v1", "file:///b.py");
    queue.push("a.py v2", "file:///a.py");
    queue.push("log");
    queue.push("a.py v3", "file:///a.py");
    queue.push("b.py v2", "file:///b.py");
    EXPECT_EQ(queue.size(), 5u);
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"answer 1", "a.py v3", "answer 2", "b.py v2", "log"}));
}

TEST(OutputQueue, APublishTakenForWritingIsNotReplaced) {
    OutputQueue queue;
    queue.push("a.py v1", "file:///a.py");
    queue.push("answer");
    EXPECT_EQ(queue.pop()->data, "a.py v1");  // being written
    queue.push("a.py v2", "file:///a.py");
    queue.push("a.py v3", "file:///a.py");
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"answer", "a.py v3"}));
    // Nothing is left to replace after the queue ran dry or was cleared.
    queue.push("a.py v4", "file:///a.py");
    queue.clear();
    queue.push("a.py v5", "file:///a.py");
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"a.py v5"}));
}

// Slots count from 1: "a v1" gets 1 and "x" gets 2. "a v2" reuses slot 1, so last_slot stays 2.
// After the pop the first slot is 2, and "y" then gets 3.
TEST(OutputQueue, SlotsTellWhatWasQueuedBefore) {
    OutputQueue queue;
    EXPECT_EQ(queue.last_slot(), 0u);
    EXPECT_FALSE(queue.first_slot());
    queue.push("a v1", "a");
    queue.push("x");
    const std::uint64_t before = queue.last_slot();
    queue.push("a v2", "a");  // takes the first slot
    EXPECT_EQ(queue.last_slot(), before);
    EXPECT_EQ(*queue.first_slot(), 1u);
    queue.pop();
    EXPECT_EQ(*queue.first_slot(), 2u);
    queue.push("y");
    EXPECT_EQ(queue.last_slot(), 3u);
}

}  // namespace
}  // namespace vorlane::lsp
