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

TEST(OutputQueue, ReadsTheUriOfPublishParamsText) {
    struct Case {
        std::string text;
        std::optional<std::string> uri;
    };
    const std::vector<Case> cases = {
        {R"({"diagnostics":[],"uri":"file:///a.py"})", "file:///a.py"},
        {R"({ "uri" : "file:///%C3%A9.py" , "diagnostics":[]})", "file:///%C3%A9.py"},
        {R"({"uri":"a\"b\\\u00e9"})", "a\"b\\\xc3\xa9"},
        // Names and values that only look like the member.
        {R"({"diagnostics":[{"message":"\"uri\":\"x\"","uri":"inner"}],"uri":"outer"})", "outer"},
        {R"({"diagnostics":[{"data":{"uri":"inner"}}]})", std::nullopt},
        {R"({"x":"uri","y":["uri",{"uri":"z"}]})", std::nullopt},
        {R"({"uri":5})", std::nullopt},
        {R"(["uri","file:///a.py"])", std::nullopt},
        {R"({"diagnostics":[],"uri":"unfinished)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(publish_uri_of(c.text), c.uri) << c.text;
}

}  // namespace
}  // namespace vorlane::lsp
