#pragma once
// An answer a request handler gives after it has returned: the handler takes
// a Responder (RequestContext::defer) and hands it to the task that will
// answer, so that a request waiting for its turn holds no thread.
//
// The first answer counts; every later one is dropped, and so is an answer to
// a request the client cancelled meanwhile (it has been answered "Canceled"
// already). A request must not go unanswered: when the last copy of its
// Responder is dropped without an answer, it is answered "Internal error" and
// the loss is logged.
//
// A deferred request counts against the connection's in-flight limit until
// it is answered: its work is taken to run meanwhile. A request whose work
// instead waits for its turn in a line of the service's own (pybabel runs
// one at a time) says so with wait_in_line(): it then gives its in-flight
// slot back, so that a long line never stops the reading of the input
// (hover, `$/cancelRequest` and the rest are read and answered while it
// waits), and counts against the connection's much larger bound of waiting
// requests instead. The line bounds its own work (one run at a time), and
// the connection cancels everything that waits in a line when the run ends
// (connection.h).
#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <memory>
#include <string_view>

#include "lsp/jsonrpc_types.h"

namespace vorlane::lsp {

// Where a deferred answer goes: the connection writes it to the client.
class ResponseSink {
public:
    virtual ~ResponseSink() = default;
    virtual void send_result(const nlohmann::json& result) = 0;
    virtual void send_result_text(std::string_view result_text) = 0;
    virtual void send_error(const ResponseError& error) = 0;
    // The request waits in a line from now on (Responder::wait_in_line).
    virtual void wait_in_line() = 0;
};

// Copies share one request; any of them may answer, from any thread.
class Responder {
public:
    // `sink` none: every answer is dropped.
    Responder(RequestId id, std::shared_ptr<ResponseSink> sink, std::shared_ptr<const std::atomic<bool>> cancelled);

    void reply(const nlohmann::json& result) const;
    // The result as JSON text the handler wrote itself.
    void reply_text(std::string_view result_text) const;
    void reply_error(const ResponseError& error) const;

    // The request waits in a line of the service's before its work runs; call
    // it before the work is queued. From then on it holds no in-flight slot,
    // and it is cancelled (cancelled() turns true) when the run ends.
    void wait_in_line() const;

    // True once the client cancelled the request, or once the run ended while
    // the request waited in a line: the work it asked for need not be done
    // any more.
    bool cancelled() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vorlane::lsp
