#pragma once
// The method table of a language server: request and notification handlers by
// method name, in registration order. The connection (lsp/connection.h) calls
// them after its lifecycle gate; lsp/typed_handlers.h registers handlers whose
// parameters are decoded into protocol types (lsp/protocol.h).
#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "concurrency/task_executor.h"
#include "lsp/jsonrpc_types.h"
#include "lsp/responder.h"

namespace vorlane::lsp {

// What a request handler knows about the request it serves.
class RequestContext {
public:
    // `sink` receives the answers of a deferred request (see defer); without
    // one they are dropped.
    RequestContext(RequestId id, std::shared_ptr<const std::atomic<bool>> cancelled,
                   std::vector<std::string> repeated_members = {}, std::shared_ptr<ResponseSink> sink = nullptr)
        : id_(std::move(id)),
          cancelled_(std::move(cancelled)),
          repeated_members_(std::move(repeated_members)),
          sink_(std::move(sink)) {}
    const RequestId& id() const { return id_; }
    // True once the client cancelled the request (it has then been answered
    // already; whatever the handler returns is dropped).
    bool cancelled() const { return cancelled_ && cancelled_->load(); }
    // JSON pointers, relative to the params, of the objects that named a
    // member twice: the decoded params hold only the last value of each.
    const std::vector<std::string>& repeated_members() const { return repeated_members_; }
    // A handler that writes a large result as JSON text itself stores it
    // here; it is sent in place of the result value.
    void set_result_text(std::string json_text) const { *result_text_ = std::move(json_text); }
    const std::optional<std::string>& result_text() const { return *result_text_; }

    // The request is answered later, through the returned Responder, rather
    // than when the handler returns (an error the handler returns, or an
    // exception, is still answered at once).
    Responder defer() const {
        *deferred_ = true;
        return Responder(id_, sink_, cancelled_);
    }
    bool deferred() const { return *deferred_; }

private:
    RequestId id_;
    std::shared_ptr<const std::atomic<bool>> cancelled_;
    std::vector<std::string> repeated_members_;
    std::shared_ptr<ResponseSink> sink_;
    std::shared_ptr<std::optional<std::string>> result_text_ = std::make_shared<std::optional<std::string>>();
    std::shared_ptr<bool> deferred_ = std::make_shared<bool>(false);
};

// A request handler stores its result in `result` (JSON null unless set) and
// returns no error, or returns the error to answer with.
using RequestHandler = std::function<std::optional<ResponseError>(const nlohmann::json& params, nlohmann::json& result,
                                                                  const RequestContext& context)>;
using NotificationHandler = std::function<void(const nlohmann::json& params)>;

// A request handler and the pool it runs on: WorkKind::Cpu for handlers that
// compute, WorkKind::Blocking for those that wait on the outside world
// (workspace scans, child processes, the editor's answers).
struct RequestRoute {
    RequestHandler handler;
    WorkKind work = WorkKind::Cpu;
};

class Router {
public:
    // A method registered twice keeps the later handler.
    void on_request(std::string method, RequestHandler handler, WorkKind work = WorkKind::Cpu);
    void on_notification(std::string method, NotificationHandler handler);

    const RequestRoute* find_request(std::string_view method) const;
    const NotificationHandler* find_notification(std::string_view method) const;
    // Every registered method in registration order.
    const std::vector<std::string>& methods() const { return order_; }

private:
    std::map<std::string, RequestRoute, std::less<>> requests_;
    std::map<std::string, NotificationHandler, std::less<>> notifications_;
    std::vector<std::string> order_;
};

}  // namespace vorlane::lsp
