/*
 * Tests for the initialize and initialized handlers. They check how InitializeParams decode from
 * JSON, which client capability flags and position encoding end up in server state, and which
 * workspace root is picked or set aside as unusable. They also check the start-up warnings, the
 * initialize result against golden files, how the rebuild trigger reaches the rebuild task, and
 * the defaults of a fresh state. Tests that only inspect state build a server with
 * make_test_server. Tests that inspect outgoing messages use testing::TestServer and read its
 * channel.
 */
#include "server/handlers/lifecycle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <vector>

#include "server/server_fixture.h"
#include "server/tasks/startup_task.h"
#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A client that records what the server sends.
class RecordingChannel : public lsp::ClientChannel {
public:
    // Only the method name is kept; params are dropped. The lock guards `sent` against callers on
    // other threads.
    void send_notification(std::string_view method, const json&) override {
        std::lock_guard lock(mutex);
        sent.emplace_back(method);
    }
    // Requests are recorded the same way and always answered with a null success, so any request
    // the server sends succeeds.
    lsp::ClientResult send_request(std::string_view method, const json&) override {
        std::lock_guard lock(mutex);
        sent.emplace_back(method);
        return lsp::ClientResult::ok(nullptr);
    }
    std::mutex mutex;
    std::vector<std::string> sent;
};

// The channel is not kept after construction, so tests using this server can check only state,
// never messages.
Server make_test_server() {
    return new_server(lsp::ClientHandle(std::make_shared<RecordingChannel>()), std::make_shared<TaskExecutor>());
}

// json::get throws json::exception when the text does not fit InitializeParams, which the decoding
// test relies on.
InitializeParams decode(const char* text) { return json::parse(text).get<InitializeParams>(); }

TEST(Lifecycle, ClientCapabilityFlags) {
    struct Case {
        const char* params;
        bool utf8, watched, inlay, lens;
    };
    // utf8 is set when "utf-8" appears anywhere in positionEncodings, as in ["utf-16","utf-8"];
    // "UTF-8" does not match, an empty list or null general leaves it false. The three workspace
    // flags need an explicit true; false, a missing key or an empty object all leave them false.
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
        // A fresh server per case keeps flags from one case leaking into the next.
        Server server = make_test_server();
        json result = handle_initialize(server, decode(c.params));
        EXPECT_EQ(server.state->utf8_positions, c.utf8) << c.params;
        EXPECT_EQ(server.state->watched_files_registration, c.watched) << c.params;
        EXPECT_EQ(server.state->inlay_hint_refresh, c.inlay) << c.params;
        EXPECT_EQ(server.state->code_lens_refresh, c.lens) << c.params;
        // The announced positionEncoding follows the utf8 flag: "utf-8" when chosen, otherwise
        // "utf-16".
        EXPECT_EQ(result["capabilities"]["positionEncoding"], c.utf8 ? "utf-8" : "utf-16") << c.params;
    }
}

TEST(Lifecycle, ParamsOfTheWrongTypeDoNotDecode) {
    // Each entry breaks the expected shape: a non-object, missing capabilities, a wrong type at
    // some depth, or a workspace folder without its uri.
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
        R"({"capabilities":{},"rootUri":5})",
        R"({"capabilities":{},"rootPath":["/p"]})",
    };
    for (const char* params : bad) {
        EXPECT_THROW(decode(params), json::exception) << params;
    }
}

// Workspace folders, when a client sends any, decide alone (the first one,
// when it is a file URI); without them the root comes from `rootUri` when it
// is a file URI, else from `rootPath` when it is absolute.
TEST(Lifecycle, WorkspaceRootFromTheFirstFolderElseTheRoot) {
    struct Case {
        const char* params;
        std::optional<std::string> root;
    };
    // Traces: an http first folder yields no root even with a valid rootUri and rootPath, because
    // folders decide alone. An empty or null folder list falls back to rootUri. URIs are
    // percent-decoded, so %20 gives a space and %C3%BC gives ü. A rootPath counts only when it is
    // absolute, non-empty and free of NUL.
    const Case cases[] = {
        {R"({"capabilities":{},"workspaceFolders":[{"uri":"file:///home/p","name":"p"},
             {"uri":"file:///other","name":"o"}],"rootUri":"file:///root"})",
         "/home/p"},
        {R"({"capabilities":{},"workspaceFolders":[{"uri":"file:///a%20b","name":"p"}]})", "/a b"},
        {R"({"capabilities":{},"workspaceFolders":[{"uri":"http://host/p","name":"p"},
             {"uri":"file:///second","name":"s"}],"rootUri":"file:///root","rootPath":"/root"})",
         std::nullopt},
        {R"({"capabilities":{},"workspaceFolders":[],"rootUri":"file:///root"})", "/root"},
        {R"({"capabilities":{},"workspaceFolders":null,"rootUri":"file:///root","rootPath":"/other"})", "/root"},
        {R"({"capabilities":{},"rootUri":"file:///r%C3%BCck"})", "/r\u00fcck"},
        {R"({"capabilities":{},"rootUri":null,"rootPath":"/home/p"})", "/home/p"},
        {R"({"capabilities":{},"rootUri":"http://host/p","rootPath":"/home/p"})", "/home/p"},
        {R"({"capabilities":{},"rootPath":"relative/p"})", std::nullopt},
        {R"({"capabilities":{},"rootPath":""})", std::nullopt},
        {R"({"capabilities":{},"rootPath":"/p\u0000q"})", std::nullopt},
        {R"({"capabilities":{},"rootUri":null,"rootPath":null})", std::nullopt},
        {R"({"capabilities":{}})", std::nullopt},
    };
    for (const auto& c : cases) {
        Server server = make_test_server();
        // These paths do not exist on disk, so the chosen path may sit in unusable_root instead of
        // workspace_root. The test accepts either one but never both.
        handle_initialize(server, decode(c.params));
        // Which root is announced does not depend on what it names on disk.
        const auto* root = server.state->workspace_root.get();
        const auto* unusable = server.state->unusable_root.get();
        EXPECT_FALSE(root != nullptr && unusable != nullptr) << c.params;
        const auto* announced = root != nullptr ? root : unusable;
        ASSERT_EQ(announced != nullptr, c.root.has_value()) << c.params;
        if (c.root) {
            EXPECT_EQ(announced->string(), *c.root);
        }
    }
}

// A root that names nothing, or no directory, is no root to serve: it is
// kept apart for the warning, and the start-up names it.
TEST(Lifecycle, ARootThatIsNoDirectoryIsNoRoot) {
    const TempDir dir;
    const std::filesystem::path file = dir.write("file", "");
    const std::filesystem::path link = dir.path() / "link";
    std::filesystem::create_directory_symlink(dir.path(), link);
    struct Case {
        std::filesystem::path announced;
        bool served;
    };
    // A directory and a symlink to one are served. A regular file, a missing path and a path below
    // a file are not.
    for (const Case& c : {Case{dir.path(), true}, Case{link, true}, Case{file, false}, Case{dir.path() / "gone", false},
                          Case{file / "below", false}}) {
        testing::TestServer t = testing::TestServer::inline_tasks();
        // The root travels as rootPath so that no URI decoding is involved.
        handle_initialize(
            t.server,
            json{{"capabilities", json::object()}, {"rootPath", c.announced.native()}}.get<InitializeParams>());
        EXPECT_EQ(t.server.state->workspace_root.is_set(), c.served) << c.announced;
        EXPECT_EQ(t.server.state->unusable_root.is_set(), !c.served) << c.announced;
        if (c.served) continue;
        // For an unusable root the start-up sends exactly one showMessage. Its text contains the
        // path between ", " on both sides.
        initialized_task(t.server);
        const std::vector<testing::SentMessage> sent = t.channel->sent();
        ASSERT_EQ(sent.size(), 1u) << c.announced;
        EXPECT_EQ(sent[0].method, "window/showMessage");
        EXPECT_NE(sent[0].params["message"].get<std::string>().find(", " + c.announced.native() + ", "),
                  std::string::npos)
            << sent[0].params;
    }
}

// Without a root nothing can be checked: the start-up says so once, as a
// Warning the editor shows.
TEST(Lifecycle, AStartUpWithoutRootSaysSo) {
    testing::TestServer t = testing::TestServer::inline_tasks();
    initialized_task(t.server);
    const std::vector<testing::SentMessage> sent = t.channel->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "window/showMessage");
    // 2 is the Warning value of the LSP MessageType.
    EXPECT_EQ(sent[0].params["type"], 2);
    EXPECT_EQ(sent[0].params["message"],
              "vorlane: the editor announced no workspace folder or root (as a local directory), so no configuration "
              "or catalog is loaded and gettext calls cannot be checked");
}

TEST(Lifecycle, InitializeResultMatchesTheGoldenFiles) {
    // Each encoding has its own golden file under the VORLANE_FIXTURES directory; the two differ
    // at least in positionEncoding.
    for (bool utf8 : {true, false}) {
        std::ifstream file(std::string(VORLANE_FIXTURES) + "/lsp/initialize_result_" + (utf8 ? "utf8" : "utf16") +
                           ".json");
        json golden = json::parse(file);
        EXPECT_EQ(initialize_result(utf8), golden);
    }
    // Completion is triggered by either quote character.
    EXPECT_EQ(completion_options(), json::parse(R"({"triggerCharacters":["\"","'"]})"));
}

// Records which task started, and lets the test wait for both.
struct TaskLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    // notify_all wakes every waiter; each one rechecks its count under the lock.
    void add(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        changed.notify_all();
    }
    // The predicate form returns at once when enough events were logged before the call, and it
    // absorbs spurious wakeups.
    void wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return events.size() >= count; });
    }
};

TEST(Lifecycle, InitializedStoresTheTriggerBeforeStartingTheTasks) {
    Server server = make_test_server();
    auto log = std::make_shared<TaskLog>();
    // rebuild_trigger is still unset here (see FreshStateHoldsTheDefaults), so this fire reaches
    // no receiver.
    fire_rebuild_trigger(*server.state);  // before initialized: lost

    LifecycleTasks tasks;
    tasks.rebuild_catalog_index_task = [log](Server s, RebuildReceiver receiver) {
        // Seeing the trigger already set inside the task proves handle_initialized stores it
        // before starting the task.
        log->add(std::string("rebuild started, trigger ") + (s.state->rebuild_trigger.is_set() ? "set" : "unset"));
        // The fire before initialized was lost: nothing is pending.
        log->add(receiver.wait_for(0ms) == RebuildWait::TimedOut ? "nothing pending" : "pending");
        while (receiver.changed()) log->add("rebuild");
        log->add("rebuild task ended");
    };
    tasks.initialized_task = [log](Server) { log->add("start-up started"); };
    handle_initialized(server, tasks);
    // Three events: the two rebuild lines and the start-up line. The rebuild task is then blocked
    // inside changed().
    log->wait_for(3);
    {
        std::lock_guard lock(log->mutex);
        // The two tasks run concurrently: only what each saw is fixed, not who logs first.
        EXPECT_NE(std::find(log->events.begin(), log->events.end(), "rebuild started, trigger set"), log->events.end());
        EXPECT_NE(std::find(log->events.begin(), log->events.end(), "nothing pending"), log->events.end());
        EXPECT_NE(std::find(log->events.begin(), log->events.end(), "start-up started"), log->events.end());
    }
    fire_rebuild_trigger(*server.state);
    // This fire makes changed() return true once, giving the fourth event, "rebuild".
    log->wait_for(4);
    // The first channel keeps working after a second initialized, whose own
    // rebuild task ends at its first wait.
    auto second_log = std::make_shared<TaskLog>();
    LifecycleTasks second;
    second.rebuild_catalog_index_task = [second_log](Server, RebuildReceiver receiver) {
        // The second receiver's first changed() returns false, so its task logs "closed" and ends.
        second_log->add(receiver.changed() ? "changed" : "closed");
    };
    handle_initialized(server, second);
    second_log->wait_for(1);
    EXPECT_EQ(second_log->events, std::vector<std::string>{"closed"});
    // This fire still reaches the first receiver, which logs events[4].
    fire_rebuild_trigger(*server.state);
    log->wait_for(5);
    // The lock is held while reading, since the first rebuild task is still running and may
    // append.
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->events[3], "rebuild");
    EXPECT_EQ(log->events[4], "rebuild");
}

TEST(Lifecycle, InitializedWithoutTasksStillStoresTheTrigger) {
    Server server = make_test_server();
    // An empty LifecycleTasks starts nothing, yet the trigger is still stored.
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
        // An arbitrary key finds no entries and no template entry in the empty default index.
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
