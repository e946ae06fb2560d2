#pragma once
// JSON-RPC 2.0 messages: decoding one message body into a request, a
// notification or a response, and encoding the messages the server writes.
// Includes the full JSON library: for the framework's own sources and tests.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lsp/jsonrpc_types.h"

namespace vorlane::lsp {

struct IncomingRequest {
    RequestId id;
    std::string method;
    nlohmann::json params;  // null when absent
    // JSON pointers, relative to `params`, of the objects in it that name a
    // member twice (the parse keeps the last value; see util/json_repeats.h).
    std::vector<std::string> repeated_members;
};

struct IncomingNotification {
    std::string method;
    nlohmann::json params;  // null when absent
};

// An answer of the client to one of our requests.
struct IncomingResponse {
    RequestId id;
    nlohmann::json result;  // null when absent
    std::optional<ResponseError> error;  // set for an error answer
};

// A body that is no valid message: answered with `error`, under `id` when the
// message carried a usable one. An answer of the client without a usable id
// is only logged: answers are never answered, or two peers that both reply
// to what they cannot read would trade errors forever.
struct MalformedMessage {
    std::optional<RequestId> id;
    ResponseError error;
    bool answer = true;
    // Refused for its nesting (see kMaxMessageDepth); a notification so
    // refused is not answered.
    bool too_deep = false;
};

// The deepest nesting of arrays and objects a message may have, counting the
// message object itself. Deeper messages are refused while they are parsed,
// before any of their values is built: handlers copy, compare and write
// values recursively.
inline constexpr std::size_t kMaxMessageDepth = 256;

using IncomingMessage = std::variant<IncomingRequest, IncomingNotification, IncomingResponse, MalformedMessage>;

// A request nested too deeply is answered under its id wherever the id stands
// in the body; a notification so nested is dropped; an answer of the client
// so nested reaches its caller as an error.
IncomingMessage decode_message(std::string_view body);

nlohmann::json request_id_json(const RequestId& id);
std::optional<RequestId> request_id_from_json(const nlohmann::json& value);

std::string encode_result(const RequestId& id, const nlohmann::json& result);
// The same with the result given as JSON text (handlers that write long
// lists straight to text, see RequestContext::set_result_text); written as it
// is, so it must be one well-formed JSON value.
std::string encode_result_text(const RequestId& id, std::string_view result_text);
std::string encode_error(const std::optional<RequestId>& id, const ResponseError& error);
std::string encode_request(const RequestId& id, std::string_view method, const nlohmann::json& params);
std::string encode_notification(std::string_view method, const nlohmann::json& params);
// The same with the params given as JSON text, exactly as dumping them reads.
std::string encode_notification_text(std::string_view method, std::string_view params_text);

}  // namespace vorlane::lsp
