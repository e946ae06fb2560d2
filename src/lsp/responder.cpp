/*
 * Every copy of a Responder shares one State, which holds the request id, the sink, the cancel
 * flag and an answered flag. reply, reply_text and reply_error each go through take_answer, so
 * only the first of them reaches the sink. If no copy answered, the State's destructor sends
 * "Internal error" when the last copy goes. The destructor logs that loss only when the request
 * was not cancelled.
 */
#include "lsp/responder.h"

#include <nlohmann/json.hpp>

#include <exception>

#include "util/logging.h"

namespace vorlane::lsp {

struct Responder::State {
    State(RequestId request_id, std::shared_ptr<ResponseSink> response_sink,
          std::shared_ptr<const std::atomic<bool>> cancelled_flag)
        : id(std::move(request_id)), sink(std::move(response_sink)), cancelled(std::move(cancelled_flag)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // True for the first caller only.
    bool take_answer() { return !answered.exchange(true) && sink != nullptr; }

    // Runs when the last Responder copy is dropped. take_answer fails if a copy already answered
    // or there is no sink, so then nothing is sent. The error is sent whether or not the request
    // was cancelled; only the log line depends on the flag.
    ~State() {
        if (!take_answer()) return;
        try {
            // A cancelled request has its answer already; its work may just stop.
            if (!(cancelled && cancelled->load())) {
                log_event(LogLevel::Error, kLspLogTarget, "request dropped without an answer",
                          {{"id", request_id_text(id)}});
            }
            sink->send_error(ResponseError::internal_error());
        } catch (const std::exception&) {
            // Nothing more can be done for this request from a destructor.
        }
    }

    RequestId id;
    std::shared_ptr<ResponseSink> sink;
    std::shared_ptr<const std::atomic<bool>> cancelled;
    // exchange does the check and the set in one step, so two threads replying at once cannot both
    // send.
    std::atomic<bool> answered{false};
};

// The one State is made here; copying the Responder copies only the shared_ptr.
Responder::Responder(RequestId id, std::shared_ptr<ResponseSink> sink,
                     std::shared_ptr<const std::atomic<bool>> cancelled)
    : state_(std::make_shared<State>(std::move(id), std::move(sink), std::move(cancelled))) {}

void Responder::reply(const nlohmann::json& result) const {
    if (state_->take_answer()) state_->sink->send_result(result);
}

void Responder::reply_text(std::string_view result_text) const {
    if (state_->take_answer()) state_->sink->send_result_text(result_text);
}

void Responder::reply_error(const ResponseError& error) const {
    if (state_->take_answer()) state_->sink->send_error(error);
}

// Does not touch the answered flag, and does nothing without a sink.
void Responder::wait_in_line() const {
    if (state_->sink) state_->sink->wait_in_line();
}

// No flag at all means the request is never cancelled.
bool Responder::cancelled() const { return state_->cancelled && state_->cancelled->load(); }

}  // namespace vorlane::lsp
