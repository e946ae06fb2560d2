#pragma once
// The serve loop of a language server over a pair of file descriptors.
//
// A reader thread does the Content-Length framing, answers malformed
// messages, routes the client's answers to our own requests and handles
// `$/cancelRequest`; everything else goes into a bounded queue, and reading
// pauses while it is full. The calling thread is the dispatcher: it applies
// the lifecycle gate and runs notification handlers itself, in arrival order;
// requests run on the executor's pools (the pool each route names), at most
// `max_in_flight` at once counting those waiting for a pool thread and those
// whose handler deferred its answer (lsp/responder.h) until it is answered. A writer
// thread frames and writes every outgoing message in order; a diagnostics
// publish that still waits is replaced by a newer one for its document, so a
// client that stops reading holds one list per document in memory.
//
// A deferred request whose work waits for its turn in a line of the service's
// own (Responder::wait_in_line) does not run while it waits, so it gives its
// in-flight slot back: however long the line, the reader goes on reading and
// the other requests are answered, and a `$/cancelRequest` for a waiting
// request answers it "Request cancelled" at once. Such requests are bounded by
// `max_waiting` instead, far above any real line, so that a client cannot grow
// the line without end: while that many wait, the dispatcher takes no new
// request, as at the in-flight limit.
//
// When the run ends (end of input, `exit`, or a failed output), every request
// that waits in a line is cancelled (answered "Request cancelled" while the
// output is still open, its cancelled() flag set) and so is one that starts
// waiting later, so that no waiting work starts after the end; work already
// running is left to finish. After the end of input, requests that run still
// get a short grace to be answered.
//
// Lifecycle gate: before `initialize` requests are refused with "Server not
// initialized" and notifications dropped; nothing else is dispatched while
// `initialize` runs; a second `initialize`, and every request after
// `shutdown`, gets "Invalid request". Requests without a handler get "Method
// not found"; notifications without one are dropped.
#include <cstddef>
#include <functional>
#include <memory>

#include "concurrency/task_executor.h"
#include "lsp/client_handle.h"
#include "lsp/router.h"

namespace vorlane::lsp {

struct ServeOptions {
    std::size_t max_in_flight = 32;
    // Requests waiting in a line of the service's (see above).
    std::size_t max_waiting = 10000;
    std::size_t queue_capacity = 100;
    // Runs the request handlers; none: the connection makes its own.
    std::shared_ptr<vorlane::TaskExecutor> executor;
};

// Registers the handlers of the service; the client handle stays valid for as
// long as anyone holds it (after the end of the connection its requests fail
// and its notifications are dropped).
using ServiceBuilder = std::function<void(const ClientHandle& client, Router& router)>;

enum class ServeEnd {
    InputEnded,  // end of input (or a read error)
    Exit,  // the `exit` notification
    OutputClosed,  // the output could not be written any more
};

// Serves until the input ends, `exit` arrives or the output fails, writes
// what is queued for output, and returns. SIGPIPE is ignored for the process
// so that a closed output is an error result, not a signal.
ServeEnd serve(int in_fd, int out_fd, const ServiceBuilder& build, const ServeOptions& options = {});

}  // namespace vorlane::lsp
