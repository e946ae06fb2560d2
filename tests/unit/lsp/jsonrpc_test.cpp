/*
 * Checks the JSON-RPC layer: decode_message turns one body text into one alternative of a
 * std::variant, which is a request, a notification, a response, or a malformed message carrying an
 * error code, an optional id and whether the server must reply. Tests feed bodies straight to
 * decode_message and inspect the alternative with holds_alternative or get_if. The encode tests
 * compare each encoder's output with an nlohmann::json message built by hand, first reparsed and
 * then as exact dumped text. No state is shared between tests.
 */
#include "lsp/jsonrpc.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace vorlane::lsp {
namespace {

// An id may be an integer or a string, a request without params gets null params, and a response's
// error is empty for a result and filled for an error.
TEST(JsonRpc, ClassifiesMessages) {
    auto request = decode_message(R"({"jsonrpc":"2.0","id":7,"method":"hover","params":{"a":1}})");
    ASSERT_TRUE(std::holds_alternative<IncomingRequest>(request));
    EXPECT_EQ(std::get<IncomingRequest>(request).id, RequestId(std::int64_t{7}));
    EXPECT_EQ(std::get<IncomingRequest>(request).params["a"], 1);

    auto string_id = decode_message(R"({"jsonrpc":"2.0","id":"x","method":"m"})");
    ASSERT_TRUE(std::holds_alternative<IncomingRequest>(string_id));
    EXPECT_EQ(std::get<IncomingRequest>(string_id).id, RequestId(std::string("x")));
    EXPECT_TRUE(std::get<IncomingRequest>(string_id).params.is_null());

    auto notification = decode_message(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    ASSERT_TRUE(std::holds_alternative<IncomingNotification>(notification));

    auto answer = decode_message(R"({"jsonrpc":"2.0","id":3,"result":null})");
    ASSERT_TRUE(std::holds_alternative<IncomingResponse>(answer));
    EXPECT_FALSE(std::get<IncomingResponse>(answer).error);

    auto error = decode_message(R"({"jsonrpc":"2.0","id":3,"error":{"code":-1,"message":"no"}})");
    ASSERT_TRUE(std::holds_alternative<IncomingResponse>(error));
    EXPECT_EQ(std::get<IncomingResponse>(error).error, (ResponseError{-1, "no"}));
}

// Each row gives the expected code, whether an id could still be read, and whether a reply is due;
// ids like 1.5 or {} are not ids, so those requests are answered without one.
TEST(JsonRpc, MalformedMessagesGetTheRightError) {
    struct Case {
        const char* body;
        int code;
        bool has_id;
        // Defaults to true, so only the rows that are client responses with no method spell out
        // false.
        bool answered = true;
    };
    const Case cases[] = {
        {"{not json", error_code::kParseError, false},
        {"", error_code::kParseError, false},
        {"[1,2]", error_code::kInvalidRequest, false},
        {R"({"id":1,"method":"m"})", error_code::kInvalidRequest, true},
        {R"({"jsonrpc":"1.0","id":1,"method":"m"})", error_code::kInvalidRequest, true},
        {R"({"jsonrpc":"2.0","id":1,"method":5})", error_code::kInvalidRequest, true},
        {R"({"jsonrpc":"2.0","id":1.5,"method":"m"})", error_code::kInvalidRequest, false},
        {R"({"jsonrpc":"2.0","id":{},"method":"m"})", error_code::kInvalidRequest, false},
        {R"({"jsonrpc":"2.0","id":1})", error_code::kInvalidRequest, true},
        {R"({"jsonrpc":"2.0"})", error_code::kInvalidRequest, false},
        // Answers of the client that match no request of ours are dropped, not answered.
        {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})", error_code::kInvalidRequest,
         false, false},
        {R"({"jsonrpc":"2.0","id":1.5,"result":null})", error_code::kInvalidRequest, false, false},
        {R"({"jsonrpc":"2.0","result":1})", error_code::kInvalidRequest, false, false},
    };
    for (const auto& c : cases) {
        auto message = decode_message(c.body);
        ASSERT_TRUE(std::holds_alternative<MalformedMessage>(message)) << c.body;
        const auto& malformed = std::get<MalformedMessage>(message);
        EXPECT_EQ(malformed.error.code, c.code) << c.body;
        // Only the presence of an id is checked here, not its value.
        EXPECT_EQ(malformed.id.has_value(), c.has_id) << c.body;
        EXPECT_EQ(malformed.answer, c.answered) << c.body;
    }
}

// `levels` arrays, one inside the other.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The limit counts the message object as a level, so with a limit of 3, params of [[]] make three
// levels and decode, while [[[]]] make four and are refused.
TEST(JsonRpc, RefusesMessagesNestedTooDeeply) {
    // The message object is the first level.
    const std::string deep = nested(100000);
    const std::string limit = nested(kMaxMessageDepth - 1);
    const std::string over = nested(kMaxMessageDepth);
    // Decoded means params come back unchanged; Answered and Dropped are too-deep malformed
    // messages with and without a reply; FailedAnswer is a response whose id is kept but whose
    // error is set.
    enum class Want { Decoded, Answered, Dropped, FailedAnswer };
    struct Case {
        std::string body;
        Want want;
        std::optional<RequestId> id;
    };
    const RequestId seven(std::int64_t{7});
    const RequestId text_id(std::string("q"));
    const std::vector<Case> cases = {
        {R"({"jsonrpc":"2.0","id":7,"method":"m","params":)" + limit + "}", Want::Decoded, seven},
        {R"({"jsonrpc":"2.0","id":7,"method":"m","params":)" + over + "}", Want::Answered, seven},
        {R"({"jsonrpc":"2.0","id":7,"method":"workspace/executeCommand","params":{"arguments":)" + deep + "}}",
         Want::Answered, seven},
        // The id may follow the deep value: the whole body is still read.
        {R"({"jsonrpc":"2.0","params":)" + deep + R"(,"method":"m","id":"q"})", Want::Answered, text_id},
        {R"({"params":)" + deep + R"(,"jsonrpc":"2.0","method":"m","id":7})", Want::Answered, seven},
        // Brackets inside strings do not nest.
        {R"({"jsonrpc":"2.0","id":7,"method":"m","params":[")" + deep + R"("]})", Want::Decoded, seven},
        {R"({"jsonrpc":"2.0","method":"m","params":)" + deep + "}", Want::Dropped, std::nullopt},
        {R"({"jsonrpc":"2.0","method":"m","params":{"a":{"b":)" + deep + "}}}", Want::Dropped, std::nullopt},
        // An answer to one of our requests reaches its caller as an error.
        {R"({"jsonrpc":"2.0","id":7,"result":)" + deep + "}", Want::FailedAnswer, seven},
        {R"({"jsonrpc":"2.0","result":)" + deep + "}", Want::Dropped, std::nullopt},
        {R"({"jsonrpc":"2.0","id":7,"x":)" + deep + "}", Want::Answered, seven},
        {deep, Want::Answered, std::nullopt},
    };
    for (const Case& c : cases) {
        // Bodies run to about 200000 characters, so failure output shows only their start.
        const std::string shown = c.body.substr(0, 80);
        const IncomingMessage message = decode_message(c.body);
        const auto* malformed = std::get_if<MalformedMessage>(&message);
        switch (c.want) {
            case Want::Decoded: {
                const auto* request = std::get_if<IncomingRequest>(&message);
                ASSERT_NE(request, nullptr) << shown;
                EXPECT_EQ(request->id, *c.id);
                // Nine is the length of "params":, and the params text ends just before the final
                // brace, so the check requires the decoded params to dump to exactly the raw text,
                // brackets inside strings included.
                const std::size_t from = c.body.find(R"("params":)") + 9;
                EXPECT_EQ(request->params.dump(), c.body.substr(from, c.body.size() - 1 - from)) << shown;
                break;
            }
            case Want::Answered:
            case Want::Dropped:
                ASSERT_NE(malformed, nullptr) << shown;
                // too_deep is what separates these from the other kInvalidRequest cases of the
                // previous test.
                EXPECT_TRUE(malformed->too_deep) << shown;
                EXPECT_EQ(malformed->answer, c.want == Want::Answered) << shown;
                EXPECT_EQ(malformed->id, c.id) << shown;
                EXPECT_EQ(malformed->error.code, error_code::kInvalidRequest) << shown;
                break;
            case Want::FailedAnswer: {
                const auto* response = std::get_if<IncomingResponse>(&message);
                ASSERT_NE(response, nullptr) << shown;
                EXPECT_EQ(response->id, *c.id);
                ASSERT_TRUE(response->error) << shown;
                EXPECT_EQ(response->error->code, error_code::kInvalidRequest);
                break;
            }
        }
    }
}

// Outputs are reparsed before comparing, so key order and spacing do not count here; a request
// with null params has no params member.
TEST(JsonRpc, EncodesMessages) {
    EXPECT_EQ(nlohmann::json::parse(encode_result(RequestId(std::int64_t{1}), nullptr)),
              nlohmann::json::parse(R"({"jsonrpc":"2.0","id":1,"result":null})"));
    EXPECT_EQ(nlohmann::json::parse(encode_error(std::nullopt, ResponseError::parse_error())),
              nlohmann::json::parse(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"));
    EXPECT_EQ(nlohmann::json::parse(encode_request(RequestId(std::string("a")), "m", nullptr)),
              nlohmann::json::parse(R"({"jsonrpc":"2.0","id":"a","method":"m"})"));
    EXPECT_EQ(nlohmann::json::parse(encode_notification("n", {{"x", 1}})),
              nlohmann::json::parse(R"({"jsonrpc":"2.0","method":"n","params":{"x":1}})"));
    // A text that is not UTF-8 must not end the run.
    EXPECT_NO_THROW(encode_result(RequestId(std::int64_t{1}), std::string("\xff")));
}

// Exact text is compared: the result must be the compact dump of the whole message, with bytes
// that are not UTF-8 replaced instead of throwing.
TEST(JsonRpc, ResultIsTheDumpOfTheWholeMessage) {
    // The byte 0xff exercises the replace handler, and the keys b and a are out of order so the
    // check also covers the key order of nlohmann's default object type, which sorts keys.
    const nlohmann::json result = {{"b", {1, "x\xff"}}, {"a", nullptr}};
    // The string id holds a quote, so escaping of the id inside the message is also checked.
    for (const RequestId& id : {RequestId(std::int64_t{7}), RequestId(std::string("q\"1"))}) {
        const nlohmann::json whole{{"jsonrpc", "2.0"}, {"id", request_id_json(id)}, {"result", result}};
        EXPECT_EQ(encode_result(id, result), whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

// The result text is put in as given and not reparsed; the expected strings show keys in the order
// id, jsonrpc, result and the quote in a string id escaped.
TEST(JsonRpc, ResultTextIsWrittenAsItIs) {
    EXPECT_EQ(encode_result_text(RequestId(std::int64_t{3}), R"([{"a":1},null])"),
              R"({"id":3,"jsonrpc":"2.0","result":[{"a":1},null]})");
    EXPECT_EQ(encode_result_text(RequestId(std::string("q\"1")), "null"),
              R"({"id":"q\"1","jsonrpc":"2.0","result":null})");
}

// Both notification encoders must give the same bytes as the dump of the whole message, the text
// form when handed the params already dumped.
TEST(JsonRpc, NotificationTextIsTheDumpOfTheWholeMessage) {
    const auto whole = [](std::string_view method, const nlohmann::json& params) {
        nlohmann::json message{{"jsonrpc", "2.0"}, {"method", method}};
        // Null params leave the member out rather than writing null.
        if (!params.is_null()) message["params"] = params;
        return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    const std::vector<std::pair<std::string, nlohmann::json>> cases = {
        {"n", nullptr},
        {"n", {{"x", 1}}},
        {"textDocument/publishDiagnostics", {{"uri", "file:///a.py"}, {"diagnostics", nlohmann::json::array()}}},
        {"m\"\xc3\xa9", {{"b", {1, 2, 3}}, {"a", "\xff\n"}}},
        {"n", nlohmann::json::array({1, "two"})},
    };
    for (const auto& [method, params] : cases) {
        EXPECT_EQ(encode_notification(method, params), whole(method, params)) << method;
        // The text form is tried only with params, since dumped null params would read "null"
        // while the whole message has no params member.
        if (!params.is_null()) {
            EXPECT_EQ(
                encode_notification_text(method, params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)),
                whole(method, params));
        }
    }
}

}  // namespace
}  // namespace vorlane::lsp
