#pragma once
// Light JSON-RPC vocabulary shared by the framework and the handlers: request
// ids, error codes and the error a request can be answered with.
#include <cstdint>
#include <string>
#include <variant>

namespace vorlane::lsp {

// A request id: a number or a string, as the client chose it.
using RequestId = std::variant<std::int64_t, std::string>;

// The id as it would appear in JSON (strings quoted), for log lines.
std::string request_id_text(const RequestId& id);

namespace error_code {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestCancelled = -32800;
}  // namespace error_code

struct ResponseError {
    int code = error_code::kInternalError;
    std::string message;
    friend bool operator==(const ResponseError&, const ResponseError&) = default;

    static ResponseError parse_error() { return {error_code::kParseError, "Parse error"}; }
    static ResponseError invalid_request() { return {error_code::kInvalidRequest, "Invalid request"}; }
    static ResponseError method_not_found() { return {error_code::kMethodNotFound, "Method not found"}; }
    static ResponseError invalid_params(std::string detail) {
        return {error_code::kInvalidParams, detail.empty() ? "Invalid params" : "Invalid params: " + detail};
    }
    static ResponseError internal_error() { return {error_code::kInternalError, "Internal error"}; }
    static ResponseError server_not_initialized() {
        return {error_code::kServerNotInitialized, "Server not initialized"};
    }
    static ResponseError request_cancelled() { return {error_code::kRequestCancelled, "Canceled"}; }
};

}  // namespace vorlane::lsp
