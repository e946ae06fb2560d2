#pragma once
// Registration of handlers whose parameters are decoded into protocol types
// (any type with a nlohmann `from_json`). Parameters that do not decode are
// answered with "Invalid params" (-32602) for a request and logged for a
// notification. Includes the full JSON library: include it from .cpp files.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "lsp/protocol.h"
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

namespace detail {

// What a handler takes and gives, read off its signature.
template <typename Signature>
struct HandlerTraits;

template <typename R, typename Service, typename P>
struct HandlerTraits<std::function<R(const Service&, const P&)>> {
    using Result = R;
    using Params = P;
    static constexpr bool kTakesRequest = false;
    static constexpr bool kDeferred = false;
};

template <typename R, typename Service, typename P>
struct HandlerTraits<std::function<R(const Service&, const P&, const RequestContext&)>> {
    using Result = R;
    using Params = P;
    static constexpr bool kTakesRequest = true;
    static constexpr bool kDeferred = false;
};

template <typename R, typename Service, typename P>
struct HandlerTraits<std::function<R(const Service&, const P&, Responder)>> {
    static_assert(std::is_void_v<R>, "a handler that answers through its Responder returns nothing");
    using Result = R;
    using Params = P;
    static constexpr bool kTakesRequest = true;
    static constexpr bool kDeferred = true;
};

// Whether the handler serves a notification: it returns nothing and answers nothing.
template <typename Traits>
inline constexpr bool kServesNotification = std::is_void_v<typename Traits::Result> && !Traits::kDeferred;

template <typename Handler>
using TraitsOf = HandlerTraits<decltype(std::function{std::declval<Handler>()})>;

template <typename>
inline constexpr bool kUnsupportedResult = false;

// The handler's answer as the router's result: a JSON value is the result,
// JSON text is sent as it is, and a Result answers its value or its error.
template <typename Answer>
HandlerResult to_handler_result(Answer answer, const RequestContext& context) {
    if constexpr (std::is_same_v<Answer, nlohmann::json>) {
        return HandlerResult::ok(std::move(answer));
    } else if constexpr (std::is_same_v<Answer, JsonText>) {
        context.set_result_text(std::move(answer.text));
        return HandlerResult::ok(nullptr);
    } else if constexpr (std::is_same_v<Answer, HandlerResult>) {
        return answer;
    } else {
        static_assert(kUnsupportedResult<Answer>,
                      "a request handler returns nlohmann::json, JsonText or HandlerResult");
    }
}

}  // namespace detail

// Binds the handlers of a service to their methods, so that a method table
// reads one line per method:
//
//     MethodBinder bind(router, server);
//     bind("textDocument/hover", handle_hover);
//     bind("textDocument/references", handle_references, WorkKind::Blocking);
//
// A handler is a function or lambda `R handler(const Service&, const Params&)`
// or, when it needs to know about its request (cancellation, repeated
// members), `R handler(const Service&, const Params&, const RequestContext&)`.
// Params are decoded as on_typed_request and on_typed_notification decode
// them. A handler returning void serves a notification; any other serves a
// request, and its result is answered by its type: nlohmann::json is the
// result, JsonText is sent as the result's text, and a Result<json,
// ResponseError> answers its value or its error. A request handler that
// answers later, `void handler(const Service&, const Params&, Responder)`,
// answers through the Responder (lsp/responder.h) once it has the answer.
template <typename Service>
class MethodBinder {
public:
    MethodBinder(Router& router, Service service) : router_(router), service_(std::move(service)) {}

    template <typename Handler>
    void operator()(std::string method, Handler handler) {
        using Traits = detail::TraitsOf<Handler>;
        if constexpr (detail::kServesNotification<Traits>) {
            static_assert(!Traits::kTakesRequest, "a notification has no request context");
            on_typed_notification<typename Traits::Params>(
                router_, std::move(method),
                [service = service_, handler = std::move(handler)](const typename Traits::Params& params) {
                    handler(service, params);
                });
        } else {
            bind_request(std::move(method), std::move(handler), WorkKind::Cpu);
        }
    }

    // A request handler that runs on the pool `work` names.
    template <typename Handler>
    void operator()(std::string method, Handler handler, WorkKind work) {
        static_assert(!detail::kServesNotification<detail::TraitsOf<Handler>>,
                      "notifications run on the dispatcher: they take no pool");
        bind_request(std::move(method), std::move(handler), work);
    }

private:
    template <typename Handler>
    void bind_request(std::string method, Handler handler, WorkKind work) {
        using Traits = detail::TraitsOf<Handler>;
        using Params = typename Traits::Params;
        on_typed_request<Params>(
            router_, std::move(method),
            [service = service_, handler = std::move(handler)](const Params& params,
                                                               const RequestContext& context) -> HandlerResult {
                if constexpr (Traits::kDeferred) {
                    handler(service, params, context.defer());
                    return HandlerResult::ok(nullptr);  // not sent: the Responder answers
                } else if constexpr (Traits::kTakesRequest) {
                    return detail::to_handler_result(handler(service, params, context), context);
                } else {
                    return detail::to_handler_result(handler(service, params), context);
                }
            },
            work);
    }

    Router& router_;
    Service service_;
};

}  // namespace vorlane::lsp
