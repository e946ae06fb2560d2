#pragma once
// A server for unit tests: a fresh state, a real task executor and a client
// that records every message the server sends.
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "concurrency/rebuild_trigger.h"
#include "server/server.h"

namespace vorlane::testing {

struct SentMessage {
    std::string method;
    nlohmann::json params;
};

class RecordingChannel : public lsp::ClientChannel {
public:
    void send_notification(std::string_view method, const nlohmann::json& params) override { record(method, params); }
    lsp::ClientResult send_request(std::string_view method, const nlohmann::json& params) override {
        record(method, params);
        return lsp::ClientResult::ok(nullptr);
    }

    std::vector<SentMessage> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }

    // Waits (up to ten seconds) until `done(sent)` holds; false on time-out.
    bool wait_until(const std::function<bool(const std::vector<SentMessage>&)>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done(sent_); });
    }

private:
    void record(std::string_view method, const nlohmann::json& params) {
        std::lock_guard lock(mutex_);
        sent_.push_back({std::string(method), params});
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SentMessage> sent_;
};

// Starts no thread: the system "refuses" every one, so each pool task runs on
// the thread that spawns it before spawn returns. A handler's publishes are
// then there as soon as it returns.
inline void refuse_threads(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

struct TestServer {
    TestServer() = default;
    explicit TestServer(std::shared_ptr<TaskExecutor> executor)
        : server(new_server(lsp::ClientHandle(channel), executor)) {}
    // A server whose tasks run inline (see refuse_threads).
    static TestServer inline_tasks() {
        return TestServer(std::make_shared<TaskExecutor>(ExecutorLimits{}, refuse_threads));
    }

    std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
    Server server = new_server(lsp::ClientHandle(channel), std::make_shared<TaskExecutor>());
    ServerState& state = *server.state;
};

// Stores `text` as the open document `uri`, as didOpen does, without linting it.
inline void store_open_document(TestServer& t, const std::string& uri, std::string text, std::int32_t version = 1) {
    t.state.open_documents.insert_or_assign(
        uri,
        OpenDocument{DocumentSnapshot::open(uri, TextBuffer(std::move(text)), t.state.next_generation.fetch_add(1)),
                     version, std::make_shared<SerialQueue>(t.server.tasks, WorkKind::Cpu)});
}

// A rebuild channel stored as the state's trigger; `pending()` tells whether
// a fire came since the last look.
struct TriggerProbe {
    explicit TriggerProbe(ServerState& state) {
        auto [sender, rx] = make_rebuild_channel();
        set_rebuild_trigger(state, std::move(sender));
        receiver.emplace(std::move(rx));
    }
    bool pending() { return receiver->wait_for(std::chrono::steady_clock::duration::zero()) == RebuildWait::Changed; }
    std::optional<RebuildReceiver> receiver;
};

}  // namespace vorlane::testing
