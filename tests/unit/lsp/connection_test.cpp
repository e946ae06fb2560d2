/*
 * Tests the LSP connection loop `serve` end to end over two pipes. Session runs serve on its own
 * thread, writes framed JSON-RPC into its input and decodes what it writes back, and next() hands
 * out one message at a time in output order. Session's builder registers fixed routes: "slow"
 * blocks in Gate, "typed" doubles a Probe value and "note" records its params. The tests cover the
 * lifecycle gate, error codes, in-flight and waiting limits, cancellation, requests to the client,
 * deferred answers through Responder and the end of a run. Gate and Line hold state shared by
 * handler threads and the test thread, each under its own mutex.
 */
#include "lsp/connection.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "lsp/framing.h"
#include "lsp/typed_handlers.h"

namespace vorlane::lsp {
namespace {

using nlohmann::json;

// Blocks handlers until released; counts how many run at once.
struct Gate {
    // Guards every counter below. Tests also lock it directly to read running, started and
    // max_running.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int max_running = 0;
    int started = 0;
    bool open = false;

    // Counts this handler as started and running, wakes wait_running, then blocks until release.
    // Every waiter wakes on notify_all and rechecks its own predicate.
    void pass() {
        std::unique_lock lock(mutex);
        ++running;
        ++started;
        max_running = std::max(max_running, running);
        changed.notify_all();
        // open is never reset, so after release any later pass goes straight through.
        changed.wait(lock, [&] { return open; });
        --running;
        changed.notify_all();
    }
    // Returns once at least count handlers are inside pass at the same time.
    void wait_running(int count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running >= count; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

struct Probe {
    int value = 0;
};
// at() throws on a missing key and get<int>() on a non-integer. The test that sends "x" expects
// kInvalidParams from that failure.
void from_json(const json& j, Probe& p) { p.value = j.at("value").get<int>(); }

// A server on pipes, driven by the test as its client.
class Session {
public:
    // to_server_[0] is serve's input and from_server_[1] its output. The test writes to
    // to_server_[1] and reads from_server_[0].
    explicit Session(ServiceBuilder extra = {}, ServeOptions options = {}) {
        EXPECT_EQ(::pipe(to_server_), 0);
        EXPECT_EQ(::pipe(from_server_), 0);
        // serve calls this builder with its ClientHandle and Router. The fixed routes are
        // registered first and extra after them.
        ServiceBuilder build = [this, extra](const ClientHandle& client, Router& router) {
            // Kept so tests can reach the client; client() needs this builder to have run.
            client_.emplace(client);
            router.on_request("initialize", [](const json&, json& result, const RequestContext&) {
                result = {{"capabilities", json::object()}};
                return std::optional<ResponseError>();
            });
            router.on_request("shutdown",
                              [](const json&, json&, const RequestContext&) { return std::optional<ResponseError>(); });
            router.on_notification("note", [this](const json& params) {
                std::lock_guard lock(mutex_);
                notes_.push_back(params);
            });
            router.on_notification("throwing", [](const json&) { throw std::runtime_error("boom"); });
            router.on_request("throwing",
                              [](const json&, json&, const RequestContext&) -> std::optional<ResponseError> {
                                  throw std::runtime_error("boom");
                              });
            router.on_request(
                "slow",
                [this](const json&, json& result, const RequestContext&) {
                    // The handler blocks until the test releases the gate. WorkKind::Blocking
                    // sends it to the blocking pool, which RequestsRunOnThePoolTheirRouteNames
                    // relies on.
                    gate.pass();
                    result = "done";
                    return std::optional<ResponseError>();
                },
                WorkKind::Blocking);
            on_typed_request<Probe>(router, "typed", [](const Probe& probe, const RequestContext&) {
                return HandlerResult::ok(probe.value * 2);
            });
            if (extra) extra(client, router);
        };
        // serve runs on its own thread, and its ServeEnd is read once through end().
        end_ = std::async(std::launch::async,
                          [this, build, options] { return serve(to_server_[0], from_server_[1], build, options); });
    }

    ~Session() {
        // Closing the input first lets serve see the end of input and return, so the wait can
        // finish.
        close_input();
        if (end_.valid()) end_.wait();
        ::close(to_server_[0]);
        ::close(from_server_[1]);
        // from_server_[0] is -1 if close_output_reader already closed it.
        if (from_server_[0] >= 0) ::close(from_server_[0]);
    }

    void send_raw(const std::string& bytes) {
        ASSERT_EQ(::write(to_server_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void send(const json& message) { send_raw(encode_frame(message.dump())); }
    void request(int id, const std::string& method, json params = nullptr) {
        json message{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
        if (!params.is_null()) message["params"] = params;
        send(message);
    }
    void notify(const std::string& method, json params = json::object()) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    void initialize() {
        request(0, "initialize", {{"capabilities", json::object()}});
        ASSERT_TRUE(next().contains("result"));
        notify("initialized");
    }

    // The next message the server writes.
    json next() {
        // One read may hold part of a frame or several frames. Decoded messages queue in pending_,
        // so later calls return them without reading.
        while (pending_.empty()) {
            char buffer[4096];
            ssize_t count = ::read(from_server_[0], buffer, sizeof buffer);
            // A read of 0 or an error returns a null json, which fails the callers' checks instead
            // of blocking.
            if (count <= 0) return json();  // output ended
            for (auto& event : decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(count)))) {
                pending_.push_back(json::parse(event.text));
            }
        }
        json message = pending_.front();
        pending_.pop_front();
        return message;
    }

    void close_input() {
        // Setting -1 makes a second call, such as the destructor's, do nothing.
        if (to_server_[1] >= 0) {
            ::close(to_server_[1]);
            to_server_[1] = -1;
        }
    }
    void close_output_reader() {
        ::close(from_server_[0]);
        from_server_[0] = -1;
    }
    // Blocks until serve returns. A future can be read only once, so each Session calls this at
    // most once.
    ServeEnd end() { return end_.get(); }

    std::vector<json> notes() {
        std::lock_guard lock(mutex_);
        return notes_;
    }
    ClientHandle client() { return *client_; }

    Gate gate;

private:
    int to_server_[2] = {-1, -1};
    int from_server_[2] = {-1, -1};
    std::future<ServeEnd> end_;
    FrameDecoder decoder_;
    std::deque<json> pending_;
    std::mutex mutex_;
    std::vector<json> notes_;
    std::optional<ClientHandle> client_;
};

// Compares id and error code, ignoring the message text.
void expect_error(const json& got, const json& id, int code) {
    EXPECT_EQ(got["id"], id) << got.dump();
    EXPECT_EQ(got["error"]["code"], code) << got.dump();
}

TEST(Connection, LifecycleGate) {
    Session s;
    // Before initialize, every request gets kServerNotInitialized, shutdown included.
    s.request(1, "typed", {{"value", 1}});
    expect_error(s.next(), 1, error_code::kServerNotInitialized);
    s.request(2, "shutdown");
    expect_error(s.next(), 2, error_code::kServerNotInitialized);
    s.notify("note", {{"early", true}});  // dropped before initialize

    s.request(3, "initialize", {{"capabilities", json::object()}});
    json answer = s.next();
    EXPECT_EQ(answer["id"], 3);
    EXPECT_EQ(answer["result"], (json{{"capabilities", json::object()}}));
    s.request(4, "initialize", {{"capabilities", json::object()}});
    // A second initialize is refused with kInvalidRequest.
    expect_error(s.next(), 4, error_code::kInvalidRequest);

    s.notify("note", {{"late", true}});
    s.request(5, "no/such/method");
    expect_error(s.next(), 5, error_code::kMethodNotFound);
    // An unknown notification gets no answer: the next message read is the answer to request 6.
    s.notify("no/such/notification");
    s.request(6, "typed", {{"value", 21}});
    EXPECT_EQ(s.next()["result"], 42);
    s.request(7, "typed", {{"value", "x"}});
    expect_error(s.next(), 7, error_code::kInvalidParams);
    // Only the note sent after initialize was handed to the handler.
    EXPECT_EQ(s.notes(), (std::vector<json>{json{{"late", true}}}));

    s.request(8, "shutdown");
    answer = s.next();
    EXPECT_EQ(answer["id"], 8);
    // The shutdown answer must carry a result that is null, not leave it out.
    EXPECT_TRUE(answer.contains("result") && answer["result"].is_null()) << answer.dump();
    s.request(9, "typed", {{"value", 1}});
    // After shutdown, every request is refused with kInvalidRequest, shutdown included.
    expect_error(s.next(), 9, error_code::kInvalidRequest);
    s.request(10, "shutdown");
    expect_error(s.next(), 10, error_code::kInvalidRequest);

    // `exit` ends the run although the input is still open.
    s.notify("exit");
    EXPECT_EQ(s.end(), ServeEnd::Exit);
}

TEST(Connection, ExitBeforeInitializeEndsTheRun) {
    Session s;
    s.notify("exit");
    EXPECT_EQ(s.end(), ServeEnd::Exit);
}

TEST(Connection, EndOfInputEndsTheRun) {
    Session s;
    s.initialize();
    s.close_input();
    EXPECT_EQ(s.end(), ServeEnd::InputEnded);
}

TEST(Connection, MalformedInputIsAnsweredAndTheLoopGoesOn) {
    Session s;
    s.send_raw(encode_frame("{\"jsonrpc\":\"2.0\",\"id\":1,"));
    // A frame that is not valid JSON is answered with a null id, since its id cannot be read.
    expect_error(s.next(), nullptr, error_code::kParseError);
    s.send_raw(encode_frame("[]"));
    // Valid JSON that is not a message object gets kInvalidRequest with a null id.
    expect_error(s.next(), nullptr, error_code::kInvalidRequest);
    s.send_raw("Content-Type: nothing\r\n\r\n{}");  // a frame without a length is skipped
    // Requests after the bad frames are served as usual.
    s.initialize();
    s.request(2, "typed", {{"value", 2}});
    EXPECT_EQ(s.next()["result"], 4);
}

TEST(Connection, HandlerExceptionsDoNotEndTheRun) {
    Session s;
    s.initialize();
    // A throwing notification writes nothing. The next message read is request 1's kInternalError
    // answer.
    s.notify("throwing");
    s.request(1, "throwing");
    expect_error(s.next(), 1, error_code::kInternalError);
    s.request(2, "typed", {{"value", 3}});
    EXPECT_EQ(s.next()["result"], 6);
}

TEST(Connection, AtMostTheInFlightLimitRunsAndEveryRequestIsAnswered) {
    ServeOptions options;
    // At most four handlers may run at once, and the queue holds three more.
    options.max_in_flight = 4;
    options.queue_capacity = 3;
    Session s({}, options);
    s.initialize();
    const int total = 40;
    // Requests are sent from their own thread so the test thread can wait on the gate and read
    // answers meanwhile.
    std::thread sender([&] {
        for (int id = 1; id <= total; ++id) s.request(id, "slow");
    });
    s.gate.wait_running(4);
    // The pause gives extra requests time to start if the limit were not kept. Afterwards exactly
    // four are running and exactly four have started.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard lock(s.gate.mutex);
        EXPECT_EQ(s.gate.running, 4);
        EXPECT_EQ(s.gate.started, 4);
    }
    s.gate.release();
    std::set<int> answered;
    for (int i = 0; i < total; ++i) {
        json answer = s.next();
        EXPECT_EQ(answer["result"], "done");
        answered.insert(answer["id"].get<int>());
    }
    sender.join();
    EXPECT_EQ(answered.size(), static_cast<std::size_t>(total));
    // The limit held for the whole run, not only at the check above.
    EXPECT_EQ(s.gate.max_running, 4);
}

TEST(Connection, RequestsRunOnThePoolTheirRouteNames) {
    ServeOptions options;
    // With these limits the test expects three blocking requests at once, while the CPU-bound
    // "typed" route still runs.
    options.executor = std::make_shared<vorlane::TaskExecutor>(vorlane::ExecutorLimits{1, 3});
    Session s({}, options);
    s.initialize();
    for (int id = 1; id <= 4; ++id) s.request(id, "slow");  // blocking: three run, one waits
    s.gate.wait_running(3);
    s.request(5, "typed", {{"value", 4}});  // the CPU pool is free
    json answer = s.next();
    EXPECT_EQ(answer["id"], 5);
    EXPECT_EQ(answer["result"], 8);
    {
        std::lock_guard lock(s.gate.mutex);
        // The fourth "slow" request has still not started even after request 5 was answered.
        EXPECT_EQ(s.gate.started, 3);
    }
    s.gate.release();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.next()["result"], "done");
    EXPECT_EQ(s.gate.max_running, 3);
}

TEST(Connection, CancellationAnswersOnce) {
    ServeOptions options;
    // One slot, so request 2 stays queued while request 1 blocks in the gate.
    options.max_in_flight = 1;
    Session s({}, options);
    s.initialize();
    s.request(1, "slow");  // runs
    s.request(2, "slow");  // waits for a slot
    s.gate.wait_running(1);
    s.notify("$/cancelRequest", {{"id", 1}});
    // The running request is answered with kRequestCancelled at once, even though its handler is
    // still blocked.
    expect_error(s.next(), 1, error_code::kRequestCancelled);
    s.notify("$/cancelRequest", {{"id", 2}});
    expect_error(s.next(), 2, error_code::kRequestCancelled);
    s.notify("$/cancelRequest", {{"id", 1}});  // already answered: nothing
    s.notify("$/cancelRequest", {{"id", 99}});  // unknown: nothing
    s.gate.release();
    // After release, request 1's handler returns "done", but that late result is dropped: the next
    // message is the answer to 3.
    s.request(3, "typed", {{"value", 5}});
    json answer = s.next();
    EXPECT_EQ(answer["id"], 3) << answer.dump();
    EXPECT_EQ(answer["result"], 10);
    std::lock_guard lock(s.gate.mutex);
    // Request 2 was dropped from the queue without running.
    EXPECT_EQ(s.gate.started, 1);  // the queued request never ran
}

TEST(Connection, ClientRequestsGetFreshIdsAndTheirAnswers) {
    std::promise<std::pair<ClientResult, ClientResult>> answers;
    Session s([&](const ClientHandle& client, Router& router) {
        router.on_notification("ask", [&, client](const json&) {
            // client.request blocks until the test answers, so the handler starts a detached
            // thread and returns at once.
            std::thread([&, client] {
                ClientResult first = client.request("client/first", {{"n", 1}});
                ClientResult second = client.request("client/second", nullptr);
                answers.set_value({std::move(first), std::move(second)});
            }).detach();
        });
    });
    s.initialize();
    s.notify("ask");
    json first = s.next();
    EXPECT_EQ(first["method"], "client/first");
    EXPECT_EQ(first["params"], (json{{"n", 1}}));
    s.send({{"jsonrpc", "2.0"}, {"id", first["id"]}, {"result", {{"ok", true}}}});
    json second = s.next();
    EXPECT_EQ(second["method"], "client/second");
    // Each request to the client gets its own id, and answers are matched by that id.
    EXPECT_NE(second["id"], first["id"]);
    s.send({{"jsonrpc", "2.0"}, {"id", second["id"]}, {"error", {{"code", -32601}, {"message", "nope"}}}});
    // A result answer arrives as a value and an error answer as an error carrying the client's
    // code.
    auto [one, two] = answers.get_future().get();
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one.value(), (json{{"ok", true}}));
    ASSERT_FALSE(two.has_value());
    EXPECT_EQ(two.error().code, -32601);

    // Notifications to the client can be sent from the test thread too, outside any handler.
    s.client().notify("window/logMessage", {{"type", 3}});
    EXPECT_EQ(s.next()["method"], "window/logMessage");
}

TEST(Connection, WaitForOutputReturnsOnceEarlierMessagesAreWritten) {
    Session s;
    s.initialize();
    // Far more than a pipe holds: the writer can only finish as the test reads.
    const int count = 20;
    const std::string big(100 * 1024, 'x');
    std::future<void> written = std::async(std::launch::async, [&] {
        for (int i = 0; i < count; ++i) s.client().notify("big", {{"i", i}, {"text", big}});
        // Returns only after all twenty notifications queued before it have been written.
        s.client().wait_for_output();
    });
    EXPECT_EQ(s.next()["params"]["i"], 0);
    // With nineteen messages still unread, wait_for_output must still be blocked.
    EXPECT_EQ(written.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    for (int i = 1; i < count; ++i) EXPECT_EQ(s.next()["params"]["i"], i);
    EXPECT_EQ(written.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(Connection, DeepMessagesAreRefusedAndTheLoopGoesOn) {
    Session s;
    s.initialize();
    // 100000 levels of nesting inside a frame.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // A deep notification is dropped without an answer.
    s.send_raw(encode_frame(R"({"jsonrpc":"2.0","method":"note","params":{"a":)" + deep + "}}"));
    s.send_raw(encode_frame(R"({"jsonrpc":"2.0","id":1,"method":"typed","params":{"value":)" + deep + "}}"));
    // Here the id comes after the deep params, and the answer still carries it.
    s.send_raw(encode_frame(R"({"jsonrpc":"2.0","params":)" + deep + R"(,"method":"typed","id":"after"})"));
    expect_error(s.next(), 1, error_code::kInvalidRequest);
    // Deep requests get kInvalidRequest with their ids, in order.
    expect_error(s.next(), "after", error_code::kInvalidRequest);
    s.notify("note", {{"shallow", true}});
    s.request(2, "typed", {{"value", 8}});
    EXPECT_EQ(s.next()["result"], 16);
    // Only the shallow note reached the handler.
    EXPECT_EQ(s.notes(), (std::vector<json>{json{{"shallow", true}}}));  // the deep one was dropped
}

TEST(Connection, AWaitingPublishIsReplacedByTheNextForItsDocument) {
    // Requests run one at a time: each answer is queued before the next
    // request starts, after the publish its handler sent.
    ServeOptions options;
    // With one slot, each "step" is answered and its answer queued before the next step starts,
    // after the publish its handler sent.
    options.max_in_flight = 1;
    std::promise<void> last_started;
    Session s(
        [&](const ClientHandle& client, Router& router) {
            router.on_request("step", [client](const json& params, json& result, const RequestContext&) {
                if (params.contains("uri")) {
                    json publish{{"diagnostics", json::array()}, {"uri", params["uri"]}, {"version", params["v"]}};
                    // Even versions go through notify and odd ones through
                    // publish_diagnostics_text. The expected order shows both are replaced the
                    // same way.
                    if (params["v"].get<int>() % 2 == 0) {
                        client.notify("textDocument/publishDiagnostics", publish);
                    } else {
                        client.publish_diagnostics_text(params["uri"], publish.dump());
                    }
                }
                result = params;
                return std::optional<ResponseError>();
            });
            router.on_request("last", [&](const json&, json&, const RequestContext&) {
                last_started.set_value();
                return std::optional<ResponseError>();
            });
        },
        options);
    s.initialize();
    // More than the pipe holds: the writer is stuck in it until the test reads.
    s.client().notify("big", {{"text", std::string(1024 * 1024, 'x')}});
    const std::vector<json> steps = {
        {{"uri", "a"}, {"v", 1}},
        {{"n", 1}},
        {{"uri", "b"}, {"v", 1}},
        {{"uri", "a"}, {"v", 2}},
        {{"n", 2}},
        {{"uri", "a"}, {"v", 3}},
        {{"uri", "b"}, {"v", 2}},
        {{"uri", "c"}, {"v", 1}},
    };
    // Expected replacement: a1 is replaced by a2 and then a3 in a1's place, and b1 by b2 in b1's
    // place. c1 has no successor.
    for (std::size_t i = 0; i < steps.size(); ++i) s.request(static_cast<int>(i + 1), "step", steps[i]);
    s.request(100, "last");
    // With one slot, "last" can only start once step 8 has returned and freed it.
    last_started.get_future().wait();  // every step is answered and queued

    EXPECT_EQ(s.next()["method"], "big");
    std::vector<std::string> got;
    // Eleven messages are read: eight answers and the three remaining publishes.
    for (int i = 0; i < 11; ++i) {
        const json message = s.next();
        if (message.contains("id")) {
            got.push_back("answer " + message["id"].dump());
        } else {
            got.push_back(message["params"]["uri"].get<std::string>() + message["params"]["version"].dump());
        }
    }
    // Each document's latest list goes out where its first waiting one stood;
    // the answers all arrive, in order.
    EXPECT_EQ(got, (std::vector<std::string>{"a3", "answer 1", "answer 2", "b2", "answer 3", "answer 4", "answer 5",
                                             "answer 6", "answer 7", "c1", "answer 8"}))
        << ::testing::PrintToString(got);
    // "last" is answered after everything queued before it.
    EXPECT_EQ(s.next()["id"], 100);
}

TEST(Connection, PendingClientRequestsFailWhenTheInputEnds) {
    std::promise<ClientResult> answer;
    Session s([&](const ClientHandle& client, Router& router) {
        router.on_notification("ask", [&, client](const json&) {
            // The request blocks for an answer that never comes, so it runs on a detached thread.
            std::thread([&, client] { answer.set_value(client.request("client/never", nullptr)); }).detach();
        });
    });
    s.initialize();
    s.notify("ask");
    EXPECT_EQ(s.next()["method"], "client/never");
    s.close_input();
    ClientResult result = answer.get_future().get();
    // Closing the input fails the pending request to the client with an error instead of leaving
    // it blocked.
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(s.end(), ServeEnd::InputEnded);
    // After the run, requests fail at once and notifications are dropped.
    EXPECT_FALSE(s.client().request("late", nullptr).has_value());
    s.client().notify("late", nullptr);
}

TEST(Connection, ClosedOutputEndsTheRun) {
    Session s;
    s.close_output_reader();
    s.request(1, "initialize", {{"capabilities", json::object()}});
    // The answer to initialize cannot be written, and serve returns OutputClosed.
    EXPECT_EQ(s.end(), ServeEnd::OutputClosed);
}

}  // namespace
}  // namespace vorlane::lsp

namespace vorlane::lsp {
namespace {

TEST(Connection, DeferredAnswersComeOnceFromTheirResponder) {
    std::mutex mutex;
    // Responders from deferred "later" requests, by request id, shared with the handler thread
    // under mutex.
    std::map<RequestId, Responder> waiting;
    Session s([&](const ClientHandle&, Router& router) {
        router.on_request("later", [&](const json&, json&, const RequestContext& context) {
            std::lock_guard lock(mutex);
            // defer() hands the answer to a Responder. The handler's return no longer answers the
            // request.
            waiting.emplace(context.id(), context.defer());
            return std::optional<ResponseError>();
        });
    });
    const auto waiting_count = [&] {
        std::lock_guard lock(mutex);
        return waiting.size();
    };
    s.initialize();
    s.request(1, "later");
    s.request(2, "later");
    // Request 3 is answered first, so deferred requests do not block later ones.
    s.request(3, "typed", {{"value", 1}});  // the deferred ones hold up nothing
    json answer = s.next();
    EXPECT_EQ(answer["id"], 3) << answer.dump();
    while (waiting_count() < 2) std::this_thread::yield();

    // A cancelled request is answered at once; its late answer is dropped.
    s.notify("$/cancelRequest", {{"id", 1}});
    expect_error(s.next(), 1, error_code::kRequestCancelled);
    std::map<RequestId, Responder> responders;
    {
        std::lock_guard lock(mutex);
        // The responders are moved out under the lock, so the replies below run without it.
        responders.swap(waiting);
    }
    const Responder& first = responders.at(RequestId(std::int64_t{1}));
    const Responder& second = responders.at(RequestId(std::int64_t{2}));
    // Cancelling request 1 marked its Responder cancelled. Request 2 is unaffected.
    EXPECT_TRUE(first.cancelled());
    EXPECT_FALSE(second.cancelled());
    // Dropped: request 1 was already answered by its cancellation.
    first.reply("late");
    // reply_text sends the given JSON text as the result, and the answer shows it parsed as
    // {"x":1}.
    second.reply_text(R"({"x":1})");
    // Only the first answer counts. The next answer read is for request 5, not a second one for 2.
    second.reply("second answer, dropped");
    answer = s.next();
    EXPECT_EQ(answer["id"], 2) << answer.dump();
    EXPECT_EQ(answer["result"], (json{{"x", 1}}));

    // The last Responder dropped without an answer answers Internal error.
    s.request(4, "later");
    while (waiting_count() < 1) std::this_thread::yield();
    {
        std::lock_guard lock(mutex);
        // Destroying the only Responder for request 4 without a reply makes the server answer
        // kInternalError.
        waiting.clear();
    }
    expect_error(s.next(), 4, error_code::kInternalError);
    responders.clear();  // all answered already: nothing more is sent
    s.request(5, "typed", {{"value", 2}});
    answer = s.next();
    EXPECT_EQ(answer["id"], 5) << answer.dump();
    EXPECT_EQ(answer["result"], 4);
}

TEST(Connection, ADeferredRequestHoldsItsInFlightSlotUntilAnswered) {
    std::mutex mutex;
    std::optional<Responder> waiting;
    ServeOptions options;
    options.max_in_flight = 1;
    Session s(
        [&](const ClientHandle&, Router& router) {
            router.on_request("later", [&](const json&, json&, const RequestContext& context) {
                std::lock_guard lock(mutex);
                waiting.emplace(context.defer());
                return std::optional<ResponseError>();
            });
        },
        options);
    s.initialize();
    s.request(1, "later");
    // Request 2 needs the one slot, which request 1 holds while deferred.
    s.request(2, "typed", {{"value", 3}});  // waits for the one slot
    std::optional<Responder> responder;
    // Polls until the handler has stored its Responder.
    while (!responder) {
        std::lock_guard lock(mutex);
        responder.swap(waiting);
    }
    responder->reply("first");
    json answer = s.next();
    EXPECT_EQ(answer["id"], 1) << answer.dump();
    EXPECT_EQ(answer["result"], "first");
    // Request 2 ran only after request 1's reply freed the slot.
    answer = s.next();
    EXPECT_EQ(answer["id"], 2) << answer.dump();
    EXPECT_EQ(answer["result"], 6);
}

}  // namespace
}  // namespace vorlane::lsp

namespace vorlane::lsp {
namespace {

// A service whose "line" requests wait in a line the test keeps: their
// Responders, by id.
struct Line {
    // Guards waiting, which the handler threads fill and the test reads.
    std::mutex mutex;
    std::map<RequestId, Responder> waiting;

    ServiceBuilder builder() {
        return [this](const ClientHandle&, Router& router) {
            // Each "line" request defers and calls wait_in_line, which, as the tests below show,
            // gives back its in-flight slot while it waits.
            router.on_request("line", [this](const json&, json&, const RequestContext& context) {
                Responder responder = context.defer();
                // wait_in_line is called before storing, so any request counted by size() is
                // already waiting.
                responder.wait_in_line();
                std::lock_guard lock(mutex);
                waiting.emplace(context.id(), responder);
                return std::optional<ResponseError>();
            });
        };
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return waiting.size();
    }
    // Returns a copy. A reply through it answers the stored request, as the reply to 29 shows.
    Responder at(int id) {
        std::lock_guard lock(mutex);
        return waiting.at(RequestId(std::int64_t{id}));
    }
};

TEST(Connection, RequestsWaitingInALineHoldNoInFlightSlot) {
    Line line;
    ServeOptions options;
    options.max_in_flight = 1;
    // One slot and one queue place against 50 line requests.
    options.queue_capacity = 1;
    Session s(line.builder(), options);
    s.initialize();
    // Far more waiting requests than slots and queue places: the reader and
    // the other requests go on.
    for (int id = 1; id <= 50; ++id) s.request(id, "line");
    // Answered while 50 requests wait, so the waiting ones hold neither slots nor queue places.
    s.request(51, "typed", {{"value", 7}});
    json answer = s.next();
    EXPECT_EQ(answer["id"], 51) << answer.dump();
    EXPECT_EQ(answer["result"], 14);
    while (line.size() < 50) std::this_thread::yield();

    // A cancelled one is answered at once, and its work sees it.
    s.notify("$/cancelRequest", {{"id", 30}});
    expect_error(s.next(), 30, error_code::kRequestCancelled);
    // The cancellation reached the waiting work through its Responder. Request 29 is unaffected.
    EXPECT_TRUE(line.at(30).cancelled());
    EXPECT_FALSE(line.at(29).cancelled());
    // A waiting request can still be answered normally.
    line.at(29).reply("done");
    answer = s.next();
    EXPECT_EQ(answer["id"], 29) << answer.dump();
    EXPECT_EQ(answer["result"], "done");
}

TEST(Connection, TheWaitingRequestsHaveABoundOfTheirOwn) {
    Line line;
    ServeOptions options;
    // At most two requests may wait in a line at once.
    options.max_waiting = 2;
    options.max_in_flight = 1;  // one request at a time goes from running to waiting
    Session s(line.builder(), options);
    s.initialize();
    s.request(1, "line");
    s.request(2, "line");
    // Request 4 queues behind request 3, so it is not answered while 3 is held.
    s.request(3, "line");  // held by the dispatcher until a place is free
    s.request(4, "typed", {{"value", 1}});
    while (line.size() < 2) std::this_thread::yield();
    // The pause shows request 3 stays out while both places are taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(line.size(), 2u);

    // A cancellation gives the place back at once (before the line drops
    // the work), and the next request takes it.
    s.notify("$/cancelRequest", {{"id", 1}});
    expect_error(s.next(), 1, error_code::kRequestCancelled);
    while (line.size() < 3) std::this_thread::yield();
    // So does an answer; then the request behind them is dispatched.
    line.at(2).reply("done");
    json answer = s.next();
    EXPECT_EQ(answer["id"], 2) << answer.dump();
    answer = s.next();
    // Request 4 is answered right after 2, once the answer freed another place.
    EXPECT_EQ(answer["id"], 4) << answer.dump();
    EXPECT_EQ(answer["result"], 2);
}

TEST(Connection, TheEndOfTheRunCancelsWhatWaitsInALine) {
    for (const bool by_exit : {false, true}) {
        SCOPED_TRACE(by_exit ? "exit" : "end of input");
        Line line;
        std::mutex mutex;
        std::optional<Responder> running;
        Gate late;  // holds a "line" handler back until after the end
        std::optional<Responder> latecomer;
        Session s([&](const ClientHandle& client, Router& router) {
            // The "line" route comes from Line, and two more routes are added for this test.
            line.builder()(client, router);
            router.on_request("later", [&](const json&, json&, const RequestContext& context) {
                std::lock_guard lock(mutex);
                running.emplace(context.defer());
                return std::optional<ResponseError>();
            });
            router.on_request(
                "late line",
                [&](const json&, json&, const RequestContext& context) {
                    late.pass();
                    Responder responder = context.defer();
                    responder.wait_in_line();
                    std::lock_guard lock(mutex);
                    latecomer.emplace(responder);
                    return std::optional<ResponseError>();
                },
                WorkKind::Blocking);
        });
        s.initialize();
        s.request(1, "line");
        s.request(2, "later");
        s.request(3, "line");
        s.request(4, "late line");
        while (line.size() < 2) std::this_thread::yield();
        late.wait_running(1);
        const auto has_running = [&] {
            std::lock_guard lock(mutex);
            return running.has_value();
        };
        while (!has_running()) std::this_thread::yield();

        if (by_exit) {
            s.notify("exit");
        } else {
            s.close_input();
        }
        std::set<int> cancelled;
        for (int i = 0; i < 2; ++i) {
            json answer = s.next();
            // The end of the run answers both waiting requests with kRequestCancelled, in either
            // order.
            EXPECT_EQ(answer["error"]["code"], error_code::kRequestCancelled) << answer.dump();
            cancelled.insert(answer["id"].get<int>());
        }
        EXPECT_EQ(cancelled, (std::set<int>{1, 3}));
        // Their work also sees the cancellation through the Responders.
        EXPECT_TRUE(line.at(1).cancelled());
        EXPECT_TRUE(line.at(3).cancelled());
        // A request that starts waiting after the end is cancelled at once.
        late.release();
        const auto latecomer_cancelled = [&] {
            std::lock_guard lock(mutex);
            return latecomer.has_value() && latecomer->cancelled();
        };
        // Polls for up to 2000 × 5 ms, or 10 seconds.
        for (int i = 0; i < 2000 && !latecomer_cancelled(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(latecomer_cancelled());

        // Work that runs is not cancelled; after the end of input it may
        // still answer.
        Responder later = [&] {
            std::lock_guard lock(mutex);
            return *running;
        }();
        // Request 2 was not waiting in a line, so the end does not cancel it.
        EXPECT_FALSE(later.cancelled());
        later.reply("finished");
        // After exit, nothing more is read from the output.
        if (!by_exit) {
            // The output is still open: the latecomer's cancellation, then the answer.
            expect_error(s.next(), 4, error_code::kRequestCancelled);
            json answer = s.next();
            EXPECT_EQ(answer["id"], 2) << answer.dump();
            EXPECT_EQ(answer["result"], "finished");
        }
        // The result tells which of the two ends stopped the run.
        EXPECT_EQ(s.end(), by_exit ? ServeEnd::Exit : ServeEnd::InputEnded);
    }
}

}  // namespace
}  // namespace vorlane::lsp
