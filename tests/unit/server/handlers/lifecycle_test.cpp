#include "server/handlers/lifecycle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

namespace vorlane {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A client that records what the server sends.
class RecordingChannel : public lsp::ClientChannel {
public:
    void send_notification(std::string_view method, const json&) override {
        std::lock_guard lock(mutex);
        sent.emplace_back(method);
    }
    lsp::ClientResult send_request(std::string_view method, const json&) override {
        std::lock_guard lock(mutex);
        sent.emplace_back(method);
        return lsp::ClientResult::ok(nullptr);
    }
    std::mutex mutex;
    std::vector<std::string> sent;
};

Server make_test_server() {
    return new_server(lsp::ClientHandle(std::make_shared<RecordingChannel>()), std::make_shared<TaskExecutor>());
}

InitializeParams decode(const char* text) { return json::parse(text).get<InitializeParams>(); }

TEST(Lifecycle, ClientCapabilityFlags) {
    struct Case {
        const char* params;
        bool utf8, watched, inlay, lens;
    };
    const Case cases[] = {
        {R"({"capabilities":{}})", false, false, false, false},
        {R"({"capabilities":{"general":{"positionEncodings":["utf-16","utf-8"]}}})", true, false, false, false},
        {R"({"capabilities":{"general":{"positionEncodings":["UTF-8"]}}})", false, false, false, false},
        {R"({"capabilities":{"general":{"positionEncodings":[]}}})", false, false, false, false},
        {R"({"capabilities":{"general":null}})", false, false, false, false},
        {R"({"capabilities":{"workspace":{"didChangeWatchedFiles":{"dynamicRegistration":true},
             "inlayHint":{"refreshSupport":true},"codeLens":{"refreshSupport":true}}}})",
         false, true, true, true},
        {R"({"capabilities":{"workspace":{"didChangeWatchedFiles":{"dynamicRegistration":false},
             "inlayHint":{},"codeLens":{"refreshSupport":false}}}})",
         false, false, false, false},
        {R"({"capabilities":{"workspace":{"didChangeWatchedFiles":{}}}})", false, false, false, false},
    };
    for (const auto& c : cases) {
        Server server = make_test_server();
        json result = handle_initialize(server, decode(c.params));
        EXPECT_EQ(server.state->utf8_positions, c.utf8) << c.params;
        EXPECT_EQ(server.state->watched_files_registration, c.watched) << c.params;
        EXPECT_EQ(server.state->inlay_hint_refresh, c.inlay) << c.params;
        EXPECT_EQ(server.state->code_lens_refresh, c.lens) << c.params;
        EXPECT_EQ(result["capabilities"]["positionEncoding"], c.utf8 ? "utf-8" : "utf-16") << c.params;
    }
}

TEST(Lifecycle, ParamsOfTheWrongTypeDoNotDecode) {
    const char* bad[] = {
        R"([])",
        R"({})",
        R"({"capabilities":[]})",
        R"({"capabilities":{"general":{"positionEncodings":"utf-8"}}})",
        R"({"capabilities":{"general":{"positionEncodings":[8]}}})",
        R"({"capabilities":{"workspace":{"inlayHint":{"refreshSupport":"yes"}}}})",
        R"({"capabilities":{"workspace":true}})",
        R"({"capabilities":{},"workspaceFolders":{}})",
        R"({"capabilities":{},"workspaceFolders":[{"name":"x"}]})",
    };
    for (const char* params : bad) {
        EXPECT_THROW(decode(params), json::exception) << params;
    }
}

TEST(Lifecycle, WorkspaceRootFromTheFirstFolderOnly) {
    struct Case {
        const char* params;
        std::optional<std::string> root;
    };
    const Case cases[] = {
        {R"({"capabilities":{},"workspaceFolders":[{"uri":"file:///home/p","name":"p"},
             {"uri":"file:///other","name":"o"}]})",
         "/home/p"},
        {R"({"capabilities":{},"workspaceFolders":[{"uri":"file:///a%20b","name":"p"}]})", "/a b"},
        {R"({"capabilities":{},"workspaceFolders":[{"uri":"http://host/p","name":"p"},
             {"uri":"file:///second","name":"s"}]})",
         std::nullopt},
        {R"({"capabilities":{},"workspaceFolders":[],"rootUri":"file:///root"})", std::nullopt},
        {R"({"capabilities":{},"workspaceFolders":null,"rootUri":"file:///root","rootPath":"/root"})", std::nullopt},
        {R"({"capabilities":{},"rootUri":"file:///root"})", std::nullopt},
    };
    for (const auto& c : cases) {
        Server server = make_test_server();
        handle_initialize(server, decode(c.params));
        const auto* root = server.state->workspace_root.get();
        ASSERT_EQ(root != nullptr, c.root.has_value()) << c.params;
        if (c.root) {
            EXPECT_EQ(root->string(), *c.root);
        }
    }
}

TEST(Lifecycle, InitializeResultMatchesTheGoldenFiles) {
    for (bool utf8 : {true, false}) {
        std::ifstream file(std::string(VORLANE_FIXTURES) + "/lsp/initialize_result_" + (utf8 ? "utf8" : "utf16") +
                           ".json");
        json golden = json::parse(file);
        EXPECT_EQ(initialize_result(utf8), golden);
    }
    EXPECT_EQ(completion_options(), json::parse(R"({"triggerCharacters":["\"","'"]})"));
}

// Records which task started, and lets the test wait for both.
struct TaskLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    void add(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        changed.notify_all();
    }
    void wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return events.size() >= count; });
    }
};

TEST(Lifecycle, InitializedStoresTheTriggerBeforeStartingTheTasks) {
    Server server = make_test_server();
    auto log = std::make_shared<TaskLog>();
    fire_rebuild_trigger(*server.state);  // before initialized: lost

    LifecycleTasks tasks;
    tasks.rebuild_catalog_index_task = [log](Server s, RebuildReceiver receiver) {
        log->add(std::string("rebuild started, trigger ") + (s.state->rebuild_trigger.is_set() ? "set" : "unset"));
        // The fire before initialized was lost: nothing is pending.
        log->add(receiver.wait_for(0ms) == RebuildWait::TimedOut ? "nothing pending" : "pending");
        while (receiver.changed()) log->add("rebuild");
        log->add("rebuild task ended");
    };
    tasks.initialized_task = [log](Server) { log->add("start-up started"); };
    handle_initialized(server, tasks);
    log->wait_for(3);
    {
        std::lock_guard lock(log->mutex);
        // The two tasks run concurrently: only what each saw is fixed, not who logs first.
        EXPECT_NE(std::find(log->events.begin(), log->events.end(), "rebuild started, trigger set"), log->events.end());
        EXPECT_NE(std::find(log->events.begin(), log->events.end(), "nothing pending"), log->events.end());
        EXPECT_NE(std::find(log->events.begin(), log->events.end(), "start-up started"), log->events.end());
    }
    fire_rebuild_trigger(*server.state);
    log->wait_for(4);
    // The first channel keeps working after a second initialized, whose own
    // rebuild task ends at its first wait.
    auto second_log = std::make_shared<TaskLog>();
    LifecycleTasks second;
    second.rebuild_catalog_index_task = [second_log](Server, RebuildReceiver receiver) {
        second_log->add(receiver.changed() ? "changed" : "closed");
    };
    handle_initialized(server, second);
    second_log->wait_for(1);
    EXPECT_EQ(second_log->events, std::vector<std::string>{"closed"});
    fire_rebuild_trigger(*server.state);
    log->wait_for(5);
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->events[3], "rebuild");
    EXPECT_EQ(log->events[4], "rebuild");
}

TEST(Lifecycle, InitializedWithoutTasksStillStoresTheTrigger) {
    Server server = make_test_server();
    handle_initialized(server, LifecycleTasks{});
    EXPECT_TRUE(server.state->rebuild_trigger.is_set());
    fire_rebuild_trigger(*server.state);  // no receiver: nothing happens, nothing fails
}

TEST(Lifecycle, FreshStateHoldsTheDefaults) {
    Server server = make_test_server();
    EXPECT_EQ(*server.state->config.read(), Config{});
    EXPECT_TRUE(server.state->catalog_files.read()->empty());
    {
        auto index = server.state->index.read();
        EXPECT_TRUE(index->get(CatalogKey{"hello", std::nullopt}).empty());
        EXPECT_TRUE(index->locales.empty());
        EXPECT_EQ(index->template_entry(CatalogKey{"hello", std::nullopt}), nullptr);
    }
    EXPECT_FALSE(server.state->workspace_root.is_set());
    EXPECT_FALSE(server.state->rebuild_trigger.is_set());
    EXPECT_FALSE(server.state->catalog_watcher.is_set());
}

}  // namespace
}  // namespace vorlane
