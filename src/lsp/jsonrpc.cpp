#include "lsp/jsonrpc.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "util/json_repeats.h"

namespace vorlane::lsp {

std::string request_id_text(const RequestId& id) {
    if (const auto* number = std::get_if<std::int64_t>(&id)) return std::to_string(*number);
    return nlohmann::json(std::get<std::string>(id)).dump();
}

nlohmann::json request_id_json(const RequestId& id) {
    if (const auto* number = std::get_if<std::int64_t>(&id)) return *number;
    return std::get<std::string>(id);
}

std::optional<RequestId> request_id_from_json(const nlohmann::json& value) {
    if (value.is_string()) return RequestId(value.get<std::string>());
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        // Built in place: moving a temporary variant into the optional makes
        // g++ 12 with the sanitizers warn about an uninitialized string.
        return std::optional<RequestId>(std::in_place, std::in_place_type<std::int64_t>, value.get<std::int64_t>());
    }
    return std::nullopt;
}

namespace {

ResponseError too_deep_error() {
    return {error_code::kInvalidRequest,
            fmt::format("Invalid request: nested deeper than {} levels", kMaxMessageDepth)};
}

// A message whose deepest parts were left out of `message`: what is left
// (id, method) still says who waits for an answer.
IncomingMessage refuse_too_deep(const nlohmann::json& message, const std::optional<RequestId>& id, bool has_id,
                                bool is_answer) {
    auto method = message.find("method");
    if (method != message.end() && method->is_string()) {
        if (id) return MalformedMessage{id, too_deep_error(), true, true};
        if (!has_id) return MalformedMessage{std::nullopt, too_deep_error(), false, true};
    }
    // Our caller learns that its answer could not be read, rather than
    // waiting for one that never comes.
    if (is_answer && id) return IncomingResponse{*id, nullptr, too_deep_error()};
    return MalformedMessage{is_answer ? std::nullopt : id, too_deep_error(), !is_answer, true};
}

}  // namespace

IncomingMessage decode_message(std::string_view body) {
    std::optional<JsonWithRepeats> parsed = parse_json_with_repeats(body, kMaxMessageDepth);
    if (!parsed) return MalformedMessage{std::nullopt, ResponseError::parse_error()};
    nlohmann::json& message = parsed->value;
    if (!message.is_object()) {
        if (parsed->too_deep) return MalformedMessage{std::nullopt, too_deep_error(), true, true};
        return MalformedMessage{std::nullopt, ResponseError::invalid_request()};
    }

    std::optional<RequestId> id;
    auto id_member = message.find("id");
    if (id_member != message.end()) id = request_id_from_json(*id_member);
    const bool has_id = id_member != message.end() && !id_member->is_null();

    auto version = message.find("jsonrpc");
    if (version == message.end() || *version != "2.0") return MalformedMessage{id, ResponseError::invalid_request()};
    // An answer of the client that names none of our requests is not answered.
    const bool is_answer = !message.contains("method") && (message.contains("result") || message.contains("error"));
    if (has_id && !id) return MalformedMessage{std::nullopt, ResponseError::invalid_request(), !is_answer};
    if (parsed->too_deep) return refuse_too_deep(message, id, has_id, is_answer);

    nlohmann::json params;
    if (auto p = message.find("params"); p != message.end()) params = std::move(*p);

    auto method = message.find("method");
    if (method != message.end()) {
        if (!method->is_string()) return MalformedMessage{id, ResponseError::invalid_request()};
        if (id) {
            std::vector<std::string> repeated;
            for (const std::string& pointer : parsed->repeated_member_objects) {
                if (json_pointer_within(pointer, "/params")) repeated.push_back(pointer.substr(7));
            }
            return IncomingRequest{*id, method->get<std::string>(), std::move(params), std::move(repeated)};
        }
        if (has_id) return MalformedMessage{std::nullopt, ResponseError::invalid_request()};
        return IncomingNotification{method->get<std::string>(), std::move(params)};
    }

    auto result = message.find("result");
    auto error = message.find("error");
    if (id && (result != message.end() || error != message.end())) {
        IncomingResponse response{*id, nullptr, std::nullopt};
        if (error != message.end() && !error->is_null()) {
            ResponseError decoded{error_code::kInternalError, "malformed error"};
            if (error->is_object()) {
                if (auto code = error->find("code"); code != error->end() && code->is_number_integer()) {
                    decoded.code = code->get<int>();
                }
                if (auto text = error->find("message"); text != error->end() && text->is_string()) {
                    decoded.message = text->get<std::string>();
                }
            }
            response.error = std::move(decoded);
        } else if (result != message.end()) {
            response.result = std::move(*result);
        }
        return response;
    }
    if (is_answer) return MalformedMessage{std::nullopt, ResponseError::invalid_request(), false};
    return MalformedMessage{id, ResponseError::invalid_request()};
}

namespace {

std::string dump(const nlohmann::json& value) {
    // Invalid UTF-8 in a text is replaced rather than ending the run.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string encode_result_text(const RequestId& id, std::string_view result_text) {
    // Members in the order the tree's dump writes them.
    std::string out = R"({"id":)";
    out += dump(request_id_json(id));
    out += R"(,"jsonrpc":"2.0","result":)";
    out += result_text;
    out += '}';
    return out;
}

std::string encode_result(const RequestId& id, const nlohmann::json& result) {
    // Written around the result's own dump, as for notifications: a large
    // result would otherwise be copied whole into a message tree first.
    return encode_result_text(id, dump(result));
}

std::string encode_error(const std::optional<RequestId>& id, const ResponseError& error) {
    nlohmann::json message{{"jsonrpc", "2.0"},
                           {"id", id ? request_id_json(*id) : nlohmann::json(nullptr)},
                           {"error", {{"code", error.code}, {"message", error.message}}}};
    return dump(message);
}

std::string encode_request(const RequestId& id, std::string_view method, const nlohmann::json& params) {
    nlohmann::json message{{"jsonrpc", "2.0"}, {"id", request_id_json(id)}, {"method", method}};
    if (!params.is_null()) message["params"] = params;
    return dump(message);
}

std::string encode_notification(std::string_view method, const nlohmann::json& params) {
    if (params.is_null()) return dump(nlohmann::json{{"jsonrpc", "2.0"}, {"method", method}});
    // Written around the params' own dump: copying a large params tree into
    // the message would cost as much as writing it.
    return encode_notification_text(method, dump(params));
}

std::string encode_notification_text(std::string_view method, std::string_view params_text) {
    // The members in the order a dump of the whole message gives them.
    std::string message = R"({"jsonrpc":"2.0","method":)";
    message += dump(nlohmann::json(method));
    message += R"(,"params":)";
    message += params_text;
    message += '}';
    return message;
}

}  // namespace vorlane::lsp
