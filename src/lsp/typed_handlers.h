#pragma once
// Registration of handlers whose parameters are decoded into protocol types
// (any type with a nlohmann `from_json`). Parameters that do not decode are
// answered with "Invalid params" (-32602) for a request and logged for a
// notification. Includes the full JSON library: include it from .cpp files.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "lsp/router.h"
#include "util/logging.h"
#include "util/result.h"

namespace vorlane::lsp {

// What a typed request handler returns: the result's JSON or an error.
using HandlerResult = Result<nlohmann::json, ResponseError>;

// `handler(const Params&, const RequestContext&) -> HandlerResult`, run on
// the pool `work` names.
template <typename Params, typename Handler>
void on_typed_request(Router& router, std::string method, Handler handler, WorkKind work = WorkKind::Cpu) {
    router.on_request(
        std::move(method),
        [handler = std::move(handler)](const nlohmann::json& params, nlohmann::json& result,
                                       const RequestContext& context) -> std::optional<ResponseError> {
            Params decoded;
            try {
                decoded = params.get<Params>();
            } catch (const nlohmann::json::exception& error) {
                return ResponseError::invalid_params(error.what());
            }
            HandlerResult outcome = handler(decoded, context);
            if (!outcome) return outcome.error();
            result = std::move(outcome.value());
            return std::nullopt;
        },
        work);
}

// `handler(const Params&)`.
template <typename Params, typename Handler>
void on_typed_notification(Router& router, std::string method, Handler handler) {
    router.on_notification(method, [method, handler = std::move(handler)](const nlohmann::json& params) {
        Params decoded;
        try {
            decoded = params.get<Params>();
        } catch (const nlohmann::json::exception& error) {
            log_event(LogLevel::Error, kLspLogTarget, "invalid params of " + method + ": " + error.what());
            return;
        }
        handler(decoded);
    });
}

}  // namespace vorlane::lsp
