#pragma once
// A server for unit tests: a fresh state, a real task executor and a client
// that records every message the server sends.
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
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

struct TestServer {
    std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
    Server server = new_server(lsp::ClientHandle(channel), std::make_shared<TaskExecutor>());
    ServerState& state = *server.state;
};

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
