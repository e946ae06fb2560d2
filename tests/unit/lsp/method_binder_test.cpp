/*
 * Tests MethodBinder, which turns typed functions on a service into Router entries. Each request
 * route's handler takes raw params, a result out-parameter and a RequestContext, and returns an
 * optional ResponseError. The bound function's signature picks the behaviour. A json return fills
 * the result. A JsonText return leaves the result null and sets context.result_text(). A
 * HandlerResult can carry its own error. A void return becomes a notification. A Responder
 * parameter defers the answer. Params that do not decode into Query are refused with
 * kInvalidParams before the function runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lsp/typed_handlers.h"

namespace vorlane::lsp {
namespace {

using nlohmann::json;

// The service the handlers are bound to: it records what they saw.
struct Service {
    // Held through a shared_ptr so handlers that take a const Service& can still append. Any copy
    // of Service also writes to the same log.
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
};

struct Query {
    std::string text;
};

// Found by argument-dependent lookup. at() throws when "text" is missing and get<std::string>()
// throws on a number, so {"other":"a"} and {"text":1} both fail to decode.
void from_json(const json& j, Query& query) { query.text = j.at("text").get<std::string>(); }

json echo_value(const Service& service, const Query& query) {
    service.calls->push_back("value " + query.text);
    return json{{"echo", query.text}};
}

// The returned string is passed on verbatim. The cases expect it in result_text with the result
// left null.
JsonText echo_text(const Service& service, const Query& query) {
    service.calls->push_back("text " + query.text);
    return R"({"echo" : ")" + query.text + R"("})";
}

// Lets a handler refuse with its own error instead of throwing. An empty text gives kInvalidParams
// with the message "empty".
HandlerResult refuse_empty(const Service&, const Query& query) {
    if (query.text.empty()) return HandlerResult::err(ResponseError{error_code::kInvalidParams, "empty"});
    return HandlerResult::ok(query.text);
}

// A third RequestContext parameter gives the handler the request id. With the id 7 that call()
// uses, the result is the string "7".
json id_of_request(const Service&, const Query&, const RequestContext& context) {
    return request_id_text(context.id());
}

// Keeps the Responder; the test answers through it.
struct Deferred {
    std::shared_ptr<std::vector<Responder>> responders = std::make_shared<std::vector<Responder>>();
};

// Taking a Responder by value makes the request deferred. The handler returns with no answer and
// the test replies through the kept Responder later.
void answer_later(const Deferred& deferred, const Query&, Responder responder) {
    deferred.responders->push_back(std::move(responder));
}

// The answers a deferred request sent, as JSON text or "error <code>".
struct RecordingSink final : ResponseSink {
    std::vector<std::string> sent;
    void send_result(const json& result) override { sent.push_back(result.dump()); }
    void send_result_text(std::string_view result_text) override { sent.emplace_back(result_text); }
    void send_error(const ResponseError& error) override { sent.push_back("error " + std::to_string(error.code)); }
    void wait_in_line() override { sent.emplace_back("waits"); }
};

// Returns void, so the binder registers it as a notification rather than a request.
void remember(const Service& service, const Query& query) { service.calls->push_back("notified " + query.text); }

// What answering a request through its route gives.
struct Answer {
    std::optional<ResponseError> error;
    json result;
    std::optional<std::string> result_text;
};

// Looks up the route and runs its handler with request id 7. A missing route fails the expectation
// and returns an empty Answer, so the loop goes on to the next case.
Answer call(const Router& router, const std::string& method, const json& params) {
    const RequestRoute* route = router.find_request(method);
    EXPECT_NE(route, nullptr) << method;
    if (route == nullptr) return {};
    RequestContext context(RequestId(std::int64_t{7}), nullptr);
    Answer answer;
    answer.error = route->handler(params, answer.result, context);
    // Read after the handler runs, because JsonText handlers leave their answer here and not in
    // result.
    answer.result_text = context.result_text();
    return answer;
}

class MethodBinderTest : public ::testing::Test {
protected:
    // "value" is bound without a WorkKind and later reports Cpu, which shows the default. The
    // order of the binds is the order that methods() returns.
    void SetUp() override {
        MethodBinder bind(router, service);
        bind("value", echo_value);
        bind("text", echo_text, WorkKind::Blocking);
        bind("checked", refuse_empty);
        bind("context", id_of_request);
        bind("notified", remember);
        // A lambda binds like a free function. For "xyz" it returns the size 3.
        bind("lambda", [](const Service&, const Query& q) { return json(q.text.size()); });
    }

    Service service;
    Router router;
};

TEST_F(MethodBinderTest, AnswersByTheHandlersResultType) {
    struct Case {
        const char* method;
        json params;
        std::optional<ResponseError> error;
        json result;
        std::optional<std::string> result_text;
    };
    const Case cases[] = {
        {"value", {{"text", "a"}}, std::nullopt, {{"echo", "a"}}, std::nullopt},
        // The text is sent as the handler wrote it, spaces and all.
        {"text", {{"text", "b"}}, std::nullopt, nullptr, R"({"echo" : "b"})"},
        {"checked", {{"text", "c"}}, std::nullopt, "c", std::nullopt},
        {"checked", {{"text", ""}}, ResponseError{error_code::kInvalidParams, "empty"}, nullptr, std::nullopt},
        {"context", {{"text", "d"}}, std::nullopt, "7", std::nullopt},
        {"lambda", {{"text", "xyz"}}, std::nullopt, 3, std::nullopt},
    };
    // All three parts are compared, so a JsonText handler must also leave result null and a json
    // handler must leave result_text empty.
    for (const Case& c : cases) {
        const Answer answer = call(router, c.method, c.params);
        EXPECT_EQ(answer.error, c.error) << c.method << " " << c.params.dump();
        EXPECT_EQ(answer.result, c.result) << c.method << " " << c.params.dump();
        EXPECT_EQ(answer.result_text, c.result_text) << c.method << " " << c.params.dump();
    }
}

// Null, an array, a number for "text" and a missing "text" all fail to decode for every request
// method. An empty call log afterwards shows that no handler ran.
TEST_F(MethodBinderTest, ParamsThatDoNotDecodeAreInvalidAndReachNoHandler) {
    for (const char* method : {"value", "text", "checked", "context"}) {
        for (const json& params : {json(nullptr), json::array(), json{{"text", 1}}, json{{"other", "a"}}}) {
            const Answer answer = call(router, method, params);
            ASSERT_TRUE(answer.error.has_value()) << method << " " << params.dump();
            EXPECT_EQ(answer.error->code, error_code::kInvalidParams);
            // rfind with position 0 matches only at the start, so this is a prefix check on the
            // message.
            EXPECT_EQ(answer.error->message.rfind("Invalid params", 0), 0u) << answer.error->message;
            EXPECT_FALSE(answer.result_text.has_value());
        }
    }
    EXPECT_TRUE(service.calls->empty());
}

// A void handler is found only as a notification. The second call's params fail to decode and are
// dropped, and the third call still runs.
TEST_F(MethodBinderTest, VoidHandlersServeNotifications) {
    EXPECT_EQ(router.find_request("notified"), nullptr);
    const NotificationHandler* notified = router.find_notification("notified");
    ASSERT_NE(notified, nullptr);
    (*notified)(json{{"text", "first"}});
    (*notified)(json{{"text", 2}});  // logged, not handled
    (*notified)(json{{"text", "third"}});
    EXPECT_EQ(*service.calls, (std::vector<std::string>{"notified first", "notified third"}));
}

// methods() also lists "notified", so it covers notifications as well as requests, in binding
// order.
TEST_F(MethodBinderTest, RequestsRunOnThePoolTheyNamed) {
    EXPECT_EQ(router.find_request("value")->work, WorkKind::Cpu);
    EXPECT_EQ(router.find_request("text")->work, WorkKind::Blocking);
    EXPECT_EQ(router.methods(),
              (std::vector<std::string>{"value", "text", "checked", "context", "notified", "lambda"}));
}

// Covers a deferred request: whether it was refused, how it is deferred, that only the first reply
// counts, and the error sent when a Responder is dropped.
TEST(MethodBinder, AHandlerTakingAResponderAnswersThroughIt) {
    Router router;
    Deferred deferred;
    MethodBinder bind(router, deferred);
    bind("later", answer_later, WorkKind::Blocking);
    ASSERT_NE(router.find_request("later"), nullptr);
    EXPECT_EQ(router.find_request("later")->work, WorkKind::Blocking);

    auto sink = std::make_shared<RecordingSink>();
    const auto run = [&](const json& params) {
        // The fourth argument is the sink that the Responder's replies go to. The third is left
        // default.
        RequestContext context(RequestId(std::int64_t{1}), nullptr, {}, sink);
        json result;
        std::optional<ResponseError> error = router.find_request("later")->handler(params, result, context);
        // deferred() reports whether the handler kept the Responder instead of answering at once.
        return std::make_pair(error, context.deferred());
    };
    // Params that do not decode are refused at once; nothing is deferred.
    const auto [refused, refused_deferred] = run(json{{"text", 1}});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code, error_code::kInvalidParams);
    EXPECT_FALSE(refused_deferred);
    EXPECT_TRUE(deferred.responders->empty());

    const auto [error, was_deferred] = run(json{{"text", "a"}});
    EXPECT_FALSE(error.has_value());
    EXPECT_TRUE(was_deferred);
    ASSERT_EQ(deferred.responders->size(), 1u);
    EXPECT_TRUE(sink->sent.empty());
    // The first reply reaches the sink. The reply_error after it is ignored, so one entry remains.
    deferred.responders->front().reply(json{{"done", true}});
    deferred.responders->front().reply_error(ResponseError::internal_error());  // dropped
    EXPECT_EQ(sink->sent, (std::vector<std::string>{R"({"done":true})"}));

    // Dropped without an answer: Internal error, once.
    run(json{{"text", "b"}});
    // Clearing destroys the Responder kept for "b" before it replied. That sends a single Internal
    // error, code -32603.
    deferred.responders->clear();
    EXPECT_EQ(sink->sent, (std::vector<std::string>{R"({"done":true})", "error -32603"}));
}

}  // namespace
}  // namespace vorlane::lsp
