#include "lsp/connection.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <variant>

#include "concurrency/task_executor.h"
#include "lsp/framing.h"
#include "lsp/jsonrpc.h"
#include "lsp/output_queue.h"
#include "util/logging.h"

namespace vorlane::lsp {

namespace {

using Clock = std::chrono::steady_clock;

// How long the end of the run waits for output still queued, and, when the
// input ended, for requests still running.
constexpr auto kOutputDrainLimit = std::chrono::seconds(5);
constexpr auto kInFlightGrace = std::chrono::seconds(2);
constexpr std::size_t kWriteChunk = 4096;
// Diagnostics are latest-wins per document: see OutputQueue.
constexpr std::string_view kPublishDiagnostics = "textDocument/publishDiagnostics";

void log_error(std::string_view message) { log_event(LogLevel::Error, kLspLogTarget, message); }

// ---------------------------------------------------------------- writer

// Frames and writes outgoing messages on a thread of its own, in the order
// they were queued, except that a diagnostics publish still waiting is
// replaced by a newer one for the same document (see OutputQueue).
class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}

    void start(std::function<void()> on_failure) {
        on_failure_ = std::move(on_failure);
        thread_ = std::thread([this] { run(); });
    }

    // False when nothing more is written (the output failed or the run ended).
    // `publish_uri` names the document of a diagnostics publish.
    bool enqueue(std::string body, std::optional<std::string> publish_uri = std::nullopt) {
        std::string frame = encode_frame(body);
        body = std::string();
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        queue_.push(std::move(frame), std::move(publish_uri));
        wake_.notify_one();
        return true;
    }

    // Waits until every message queued before the call has been written (or
    // replaced by a newer publish), or nothing more will be.
    void wait_written() {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = queue_.last_slot();
        progress_.wait(lock, [&] {
            const auto first = queue_.first_slot();
            return closed_ || ((!first || *first > target) && (!writing_ || *writing_ > target));
        });
    }

    // Writes what is queued (giving up after the drain limit), then stops.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            deadline_ = Clock::now() + kOutputDrainLimit;
            finishing_ = true;
            wake_.notify_one();
            progress_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return !queue_.empty() || finishing_; });
            std::optional<OutputQueue::Entry> entry = queue_.pop();
            if (!entry) return;
            writing_ = entry->slot;
            const bool finishing = finishing_;
            const auto deadline = deadline_;
            lock.unlock();
            const bool ok = finishing ? write_until(entry->data, deadline) : write_all(entry->data);
            entry.reset();  // released before the next one is taken
            lock.lock();
            writing_.reset();
            progress_.notify_all();
            if (!ok) {
                closed_ = true;
                queue_.clear();
                lock.unlock();
                if (!finishing) on_failure_();
                return;
            }
        }
    }

    bool write_all(std::string_view data) {
        while (!data.empty()) {
            ssize_t written = ::write(fd_, data.data(), data.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    pollfd pfd{fd_, POLLOUT, 0};
                    ::poll(&pfd, 1, 100);
                    continue;
                }
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    // At the end of the run a reader that stopped reading must not keep the
    // process alive: wait for room in small steps, up to the deadline.
    bool write_until(std::string_view data, Clock::time_point deadline) {
        while (!data.empty()) {
            pollfd pfd{fd_, POLLOUT, 0};
            int ready = ::poll(&pfd, 1, 50);
            if (ready < 0 && errno != EINTR) return false;
            if (ready <= 0) {
                if (Clock::now() >= deadline) return false;
                continue;
            }
            if (pfd.revents & (POLLERR | POLLNVAL)) return false;
            std::size_t chunk = std::min(data.size(), kWriteChunk);
            ssize_t written = ::write(fd_, data.data(), chunk);
            if (written < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    int fd_;
    std::function<void()> on_failure_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable progress_;
    OutputQueue queue_;
    std::optional<std::uint64_t> writing_;  // the slot of the message being written
    bool closed_ = false;
    bool finishing_ = false;
    Clock::time_point deadline_{};
};

// ------------------------------------------------------- incoming requests

// The run's two limits (ServeOptions): requests that run (waiting for a
// pool thread, running, or deferred) and requests that wait in a line of the
// service's own.
struct Limits {
    std::mutex mutex;
    std::condition_variable freed;
    std::size_t running = 0;
    std::size_t waiting = 0;
};

// One request's place under the limits, counted among the running ones when
// taken (Dispatcher::take_slot); given back when it is destroyed.
class Slot {
public:
    explicit Slot(std::shared_ptr<Limits> limits) : limits_(std::move(limits)) {}
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() {
        std::lock_guard lock(limits_->mutex);
        --(waiting_ ? limits_->waiting : limits_->running);
        limits_->freed.notify_all();
    }

    // From the running requests to the waiting ones.
    void to_waiting() {
        std::lock_guard lock(limits_->mutex);
        if (waiting_) return;
        waiting_ = true;
        --limits_->running;
        ++limits_->waiting;
        limits_->freed.notify_all();
    }

private:
    std::shared_ptr<Limits> limits_;
    bool waiting_ = false;
};

// A request of the client from its arrival until it is answered.
struct InFlight {
    RequestId id;
    std::string method;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> answered{false};
    // Set (under Shared::requests_mutex) once the request waits in a line of
    // the service's; its slot then counts among the waiting ones and is given
    // back when the request is answered.
    bool waiting = false;
    std::shared_ptr<Slot> waiting_slot;
};

struct QueueItem {
    std::variant<IncomingRequest, IncomingNotification> message;
    std::shared_ptr<InFlight> in_flight;  // for requests
};

// The queue between the reader and the dispatcher.
class MessageQueue {
public:
    explicit MessageQueue(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

    // Blocks while the queue is full; false once the queue was aborted.
    bool push(QueueItem item) {
        std::unique_lock lock(mutex_);
        not_full_.wait(lock, [&] { return items_.size() < capacity_ || aborted_; });
        if (aborted_ || closed_) return false;
        items_.push_back(std::move(item));
        not_empty_.notify_one();
        return true;
    }

    // None once the queue is closed and drained, or aborted.
    std::optional<QueueItem> pop() {
        std::unique_lock lock(mutex_);
        not_empty_.wait(lock, [&] { return !items_.empty() || closed_ || aborted_; });
        if (aborted_ || items_.empty()) return std::nullopt;
        QueueItem item = std::move(items_.front());
        items_.pop_front();
        not_full_.notify_one();
        return item;
    }

    // No more input: what is queued is still handed out.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        not_empty_.notify_all();
        not_full_.notify_all();
    }

    // Stop at once: pushes and pops fail.
    void abort() {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        not_empty_.notify_all();
        not_full_.notify_all();
    }

private:
    std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable not_empty_;
    std::condition_variable not_full_;
    std::deque<QueueItem> items_;
    bool closed_ = false;
    bool aborted_ = false;
};

// A request of ours waiting for the client's answer.
struct PendingCall {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<ClientResult> answer;

    void complete(ClientResult result) {
        std::lock_guard lock(mutex);
        if (!answer) answer.emplace(std::move(result));
        answered.notify_all();
    }
};

ResponseError connection_closed() { return {error_code::kInternalError, "connection closed"}; }

// What the reader, the dispatcher, the request workers and the client handle
// share. Kept alive by whoever still holds a piece of it.
struct Shared {
    explicit Shared(int out_fd, std::size_t queue_capacity) : writer(out_fd), queue(queue_capacity) {}

    Writer writer;
    MessageQueue queue;

    std::mutex requests_mutex;
    std::map<RequestId, std::shared_ptr<InFlight>> requests;

    std::mutex calls_mutex;
    std::map<std::int64_t, std::shared_ptr<PendingCall>> calls;
    std::int64_t next_call_id = 0;
    bool calls_closed = false;

    std::atomic<bool> output_failed{false};
    // The run is ending (under requests_mutex): nothing waits in a line any more.
    bool ending = false;

    // Answers a request once; later answers (after a cancellation) are dropped.
    void answer(InFlight& request, const nlohmann::json* result, const ResponseError* error) {
        std::shared_ptr<Slot> place;
        if (!take_answer(request, place)) return;
        writer.enqueue(error != nullptr ? encode_error(request.id, *error) : encode_result(request.id, *result));
    }

    void answer_error(InFlight& request, const ResponseError& error) { answer(request, nullptr, &error); }

    void answer_text(InFlight& request, std::string_view result_text) {
        std::shared_ptr<Slot> place;
        if (!take_answer(request, place)) return;
        writer.enqueue(encode_result_text(request.id, result_text));
    }

    void cancel(const RequestId& id) {
        std::shared_ptr<InFlight> request;
        {
            std::lock_guard lock(requests_mutex);
            auto it = requests.find(id);
            if (it == requests.end()) return;
            request = it->second;
        }
        cancel(*request);
    }

    void cancel(InFlight& request) {
        request.cancelled->store(true);
        answer_error(request, ResponseError::request_cancelled());
    }

    // The request now waits in a line of the service's own, holding `slot`
    // (moved to the waiting ones) until it is answered. When the run is
    // ending it is cancelled at once: its work must not start.
    void start_waiting(const std::shared_ptr<InFlight>& request, std::shared_ptr<Slot> slot) {
        bool end = false;
        {
            std::lock_guard lock(requests_mutex);
            if (request->answered.load()) return;  // `slot` is given back on the way out
            request->waiting = true;
            request->waiting_slot = std::move(slot);
            end = ending;
        }
        if (end) cancel(*request);
    }

    // The run is ending: every request waiting in a line is cancelled (its
    // work sees cancelled() and does not start), and so is every one that
    // starts waiting from now on.
    void end_waiting() {
        std::vector<std::shared_ptr<InFlight>> waiting;
        {
            std::lock_guard lock(requests_mutex);
            ending = true;
            for (const auto& [id, request] : requests) {
                if (request->waiting) waiting.push_back(request);
            }
        }
        for (const std::shared_ptr<InFlight>& request : waiting) cancel(*request);
    }

    void close_calls() {
        std::map<std::int64_t, std::shared_ptr<PendingCall>> orphaned;
        {
            std::lock_guard lock(calls_mutex);
            calls_closed = true;
            orphaned.swap(calls);
        }
        for (auto& [id, call] : orphaned) call->complete(ClientResult::err(connection_closed()));
    }

    // True for the first answer of a request, which leaves the table and
    // gives back a place among the waiting requests.
    // `place` receives the waiting place the request held; the caller drops it
    // only after the answer is queued, so a request dispatched into that place
    // cannot answer before this one.
    bool take_answer(InFlight& request, std::shared_ptr<Slot>& place) {
        if (request.answered.exchange(true)) return false;
        std::lock_guard lock(requests_mutex);
        auto it = requests.find(request.id);
        if (it != requests.end() && it->second.get() == &request) requests.erase(it);
        place.swap(request.waiting_slot);
        return true;
    }

    void route_answer(IncomingResponse response) {
        std::shared_ptr<PendingCall> call;
        if (const auto* number = std::get_if<std::int64_t>(&response.id)) {
            std::lock_guard lock(calls_mutex);
            auto it = calls.find(*number);
            if (it != calls.end()) {
                call = it->second;
                calls.erase(it);
            }
        }
        if (!call) {
            log_event(LogLevel::Warn, kLspLogTarget, "answer to an unknown request",
                      {{"id", request_id_text(response.id)}});
            return;
        }
        if (response.error) {
            call->complete(ClientResult::err(std::move(*response.error)));
        } else {
            call->complete(ClientResult::ok(std::move(response.result)));
        }
    }
};

// Where a deferred answer of one request goes. Holds the request's slot, if
// it took one, until the request is answered or can no longer be; a request
// that waits in a line hands its slot to the table of requests, which gives
// it back at the answer (a cancellation included).
class RequestSink final : public ResponseSink {
public:
    RequestSink(std::shared_ptr<Shared> shared, std::shared_ptr<InFlight> in_flight, std::shared_ptr<Slot> slot)
        : shared_(std::move(shared)), in_flight_(std::move(in_flight)), slot_(std::move(slot)) {}

    void send_result(const nlohmann::json& result) override {
        shared_->answer(*in_flight_, &result, nullptr);
        release_slot();
    }
    void send_result_text(std::string_view result_text) override {
        shared_->answer_text(*in_flight_, result_text);
        release_slot();
    }
    void send_error(const ResponseError& error) override {
        shared_->answer_error(*in_flight_, error);
        release_slot();
    }
    void wait_in_line() override {
        std::shared_ptr<Slot> slot = release_slot();
        if (slot) slot->to_waiting();
        shared_->start_waiting(in_flight_, std::move(slot));
    }

private:
    std::shared_ptr<Slot> release_slot() {
        std::shared_ptr<Slot> released;
        std::lock_guard lock(mutex_);
        released.swap(slot_);
        return released;
    }

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<InFlight> in_flight_;
    std::mutex mutex_;
    std::shared_ptr<Slot> slot_;
};

class ClientLink final : public ClientChannel {
public:
    explicit ClientLink(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    void send_notification(std::string_view method, const nlohmann::json& params) override {
        std::optional<std::string> uri;
        if (method == kPublishDiagnostics && params.is_object()) {
            if (auto found = params.find("uri"); found != params.end() && found->is_string()) {
                uri = found->get<std::string>();
            }
        }
        shared_->writer.enqueue(encode_notification(method, params), std::move(uri));
    }

    void send_notification_text(std::string_view method, std::string params_text) override {
        shared_->writer.enqueue(encode_notification_text(method, params_text));
    }

    void send_publish_text(std::string uri, std::string params_text) override {
        shared_->writer.enqueue(encode_notification_text(kPublishDiagnostics, params_text), std::move(uri));
    }

    void wait_for_output() override { shared_->writer.wait_written(); }

    ClientResult send_request(std::string_view method, const nlohmann::json& params) override {
        auto call = std::make_shared<PendingCall>();
        std::int64_t id = 0;
        {
            std::lock_guard lock(shared_->calls_mutex);
            if (shared_->calls_closed) return ClientResult::err(connection_closed());
            id = shared_->next_call_id++;
            shared_->calls.emplace(id, call);
        }
        if (!shared_->writer.enqueue(encode_request(RequestId(id), method, params))) {
            std::lock_guard lock(shared_->calls_mutex);
            shared_->calls.erase(id);
            return ClientResult::err(connection_closed());
        }
        std::unique_lock lock(call->mutex);
        call->answered.wait(lock, [&] { return call->answer.has_value(); });
        return std::move(*call->answer);
    }

private:
    std::shared_ptr<Shared> shared_;
};

// --------------------------------------------------------------- reader

class Reader {
public:
    Reader(int in_fd, std::shared_ptr<Shared> shared) : in_fd_(in_fd), shared_(std::move(shared)) {
        if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    }
    ~Reader() {
        stop();
        if (wake_[0] >= 0) ::close(wake_[0]);
        if (wake_[1] >= 0) ::close(wake_[1]);
    }

    void start() {
        thread_ = std::thread([this] { run(); });
    }

    void stop() {
        if (wake_[1] >= 0) {
            char byte = 1;
            [[maybe_unused]] ssize_t ignored = ::write(wake_[1], &byte, 1);
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        FrameDecoder decoder;
        std::string buffer(64 * 1024, '\0');
        while (true) {
            pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            int ready = ::poll(fds, wake_[0] >= 0 ? 2 : 1, -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (wake_[0] >= 0 && fds[1].revents != 0) return;  // stopped: the run is over
            if (fds[0].revents & POLLNVAL) break;
            if (fds[0].revents == 0) continue;
            ssize_t count = ::read(in_fd_, buffer.data(), buffer.size());
            if (count < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                log_error(std::string("reading the input failed: ") + std::strerror(errno));
                break;
            }
            if (count == 0) break;
            for (FrameEvent& event : decoder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)))) {
                if (!handle(event)) return;
            }
        }
        if (decoder.has_partial_frame()) log_error("framing error: the input ended inside a message");
        // What waits in a line does not start any more; what runs may finish.
        shared_->end_waiting();
        // Nobody can answer our requests any more.
        shared_->close_calls();
        shared_->queue.close();
    }

    // False once the queue refuses messages (the run is ending).
    bool handle(FrameEvent& event) {
        if (event.kind == FrameEvent::Kind::Error) {
            log_error("framing error: " + event.text);
            return true;
        }
        IncomingMessage message = decode_message(event.text);
        if (auto* malformed = std::get_if<MalformedMessage>(&message)) {
            if (malformed->too_deep) {
                log_error(fmt::format("message nested deeper than {} levels {}", kMaxMessageDepth,
                                      malformed->answer ? "refused" : "dropped"));
                if (malformed->answer) shared_->writer.enqueue(encode_error(malformed->id, malformed->error));
                return true;
            }
            if (!malformed->answer) {
                log_error("answer without a usable id dropped");
                return true;
            }
            log_error(malformed->error.code == error_code::kParseError ? "message is not valid JSON"
                                                                       : "message is not a valid JSON-RPC message");
            shared_->writer.enqueue(encode_error(malformed->id, malformed->error));
            return true;
        }
        if (auto* response = std::get_if<IncomingResponse>(&message)) {
            shared_->route_answer(std::move(*response));
            return true;
        }
        if (auto* notification = std::get_if<IncomingNotification>(&message)) {
            if (notification->method == "$/cancelRequest") {
                if (notification->params.is_object()) {
                    if (auto id_member = notification->params.find("id"); id_member != notification->params.end()) {
                        if (auto id = request_id_from_json(*id_member)) shared_->cancel(*id);
                    }
                }
                return true;
            }
            return shared_->queue.push(QueueItem{std::move(*notification), nullptr});
        }
        auto& request = std::get<IncomingRequest>(message);
        auto in_flight = std::make_shared<InFlight>();
        in_flight->id = request.id;
        in_flight->method = request.method;
        {
            std::lock_guard lock(shared_->requests_mutex);
            if (!shared_->requests.emplace(request.id, in_flight).second) {
                log_error("request id " + request_id_text(request.id) + " is already in use");
                shared_->writer.enqueue(encode_error(request.id, ResponseError::invalid_request()));
                return true;
            }
        }
        return shared_->queue.push(QueueItem{std::move(request), std::move(in_flight)});
    }

    int in_fd_;
    std::shared_ptr<Shared> shared_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// ------------------------------------------------------------ dispatcher

enum class Lifecycle { Uninitialized, Initialized, ShutDown };

class Dispatcher {
public:
    Dispatcher(std::shared_ptr<Shared> shared, const Router& router, std::size_t max_in_flight, std::size_t max_waiting,
               std::shared_ptr<vorlane::TaskExecutor> workers)
        : shared_(std::move(shared)),
          router_(router),
          max_in_flight_(std::max<std::size_t>(max_in_flight, 1)),
          max_waiting_(std::max<std::size_t>(max_waiting, 1)),
          workers_(workers ? std::move(workers) : std::make_shared<vorlane::TaskExecutor>()) {}

    // Dispatches until `exit`, the end of the input or an aborted queue.
    ServeEnd run() {
        while (auto item = shared_->queue.pop()) {
            if (auto* notification = std::get_if<IncomingNotification>(&item->message)) {
                if (notification->method == "exit") return ServeEnd::Exit;
                dispatch_notification(*notification);
            } else {
                dispatch_request(std::get<IncomingRequest>(item->message), item->in_flight);
            }
        }
        return shared_->output_failed.load() ? ServeEnd::OutputClosed : ServeEnd::InputEnded;
    }

    // Waits until no request runs, at most `limit`.
    void wait_for_requests(std::chrono::milliseconds limit) {
        std::unique_lock lock(limits_->mutex);
        limits_->freed.wait_for(lock, limit, [&] { return limits_->running == 0; });
    }

private:
    void dispatch_notification(const IncomingNotification& notification) {
        if (lifecycle_ != Lifecycle::Initialized) return;
        const NotificationHandler* handler = router_.find_notification(notification.method);
        if (handler == nullptr) {
            log_event(LogLevel::Debug, kLspLogTarget, "notification without a handler dropped",
                      {{"method", notification.method}});
            return;
        }
        try {
            (*handler)(notification.params);
        } catch (const std::exception& error) {
            log_error("handler of " + notification.method + " failed: " + error.what());
        } catch (...) {
            log_error("handler of " + notification.method + " failed");
        }
    }

    // The lifecycle gate: the error a request gets in the current state, if any.
    std::optional<ResponseError> lifecycle_error(const std::string& method) const {
        if (method == "initialize") {
            if (lifecycle_ != Lifecycle::Uninitialized) return ResponseError::invalid_request();
            return std::nullopt;
        }
        if (lifecycle_ == Lifecycle::Uninitialized) return ResponseError::server_not_initialized();
        if (lifecycle_ == Lifecycle::ShutDown) return ResponseError::invalid_request();
        return std::nullopt;
    }

    void dispatch_request(IncomingRequest& request, const std::shared_ptr<InFlight>& in_flight) {
        if (in_flight->answered.load()) return;  // cancelled while it waited
        if (auto error = lifecycle_error(request.method)) {
            shared_->answer_error(*in_flight, *error);
            return;
        }
        const RequestRoute* route = router_.find_request(request.method);
        if (route == nullptr) {
            shared_->answer_error(*in_flight, ResponseError::method_not_found());
            return;
        }
        if (request.method == "initialize") {
            // Nothing else is dispatched while `initialize` runs: it runs here.
            if (run_request(route->handler, request, shared_, in_flight)) lifecycle_ = Lifecycle::Initialized;
            return;
        }
        if (request.method == "shutdown") {
            // Answered here, so the answer is queued before an `exit` behind it.
            lifecycle_ = Lifecycle::ShutDown;
            run_request(route->handler, request, shared_, in_flight);
            return;
        }
        // A request waiting for a pool thread holds its slot, and so does one
        // whose answer is deferred until it is answered: the in-flight limit
        // counts queued, running and deferred requests alike. One that waits
        // in a line of the service's counts among the waiting ones instead.
        std::shared_ptr<Slot> slot = take_slot();
        workers_->spawn(route->work, [handler = route->handler, request = std::move(request), shared = shared_,
                                      in_flight, slot = std::move(slot)]() mutable {
            run_request(handler, request, shared, in_flight, std::move(slot));
        });
    }

    // Waits until fewer than `max_in_flight_` requests run and fewer than
    // `max_waiting_` wait in a line; meanwhile the queue fills up and the
    // reader pauses.
    std::shared_ptr<Slot> take_slot() {
        std::unique_lock lock(limits_->mutex);
        limits_->freed.wait(lock, [&] { return limits_->running < max_in_flight_ && limits_->waiting < max_waiting_; });
        ++limits_->running;
        return std::make_shared<Slot>(limits_);
    }

    // Runs a handler and answers, unless the handler deferred its answer;
    // true when it answered a result or deferred it.
    // `slot` is released when the request can no longer be answered.
    static bool run_request(const RequestHandler& handler, const IncomingRequest& request,
                            const std::shared_ptr<Shared>& shared_ptr, const std::shared_ptr<InFlight>& in_flight,
                            std::shared_ptr<Slot> slot = nullptr) {
        Shared& shared = *shared_ptr;
        if (in_flight->answered.load()) return false;  // cancelled before it could start
        RequestContext context(request.id, in_flight->cancelled, request.repeated_members,
                               std::make_shared<RequestSink>(shared_ptr, in_flight, std::move(slot)));
        nlohmann::json result;
        std::optional<ResponseError> error;
        try {
            error = handler(request.params, result, context);
        } catch (const std::exception& failure) {
            log_error("handler of " + request.method + " failed: " + failure.what());
            error = ResponseError::internal_error();
        } catch (...) {
            log_error("handler of " + request.method + " failed");
            error = ResponseError::internal_error();
        }
        if (error) {
            shared.answer_error(*in_flight, *error);
            return false;
        }
        if (context.deferred()) return true;  // a Responder answers
        if (context.result_text()) {
            shared.answer_text(*in_flight, *context.result_text());
        } else {
            shared.answer(*in_flight, &result, nullptr);
        }
        return true;
    }

    std::shared_ptr<Shared> shared_;
    const Router& router_;
    std::size_t max_in_flight_;
    std::size_t max_waiting_;
    std::shared_ptr<Limits> limits_ = std::make_shared<Limits>();
    std::shared_ptr<vorlane::TaskExecutor> workers_;
    Lifecycle lifecycle_ = Lifecycle::Uninitialized;
};

}  // namespace

ServeEnd serve(int in_fd, int out_fd, const ServiceBuilder& build, const ServeOptions& options) {
    ::signal(SIGPIPE, SIG_IGN);

    auto shared = std::make_shared<Shared>(out_fd, options.queue_capacity);
    Router router;
    build(ClientHandle(std::make_shared<ClientLink>(shared)), router);

    Reader reader(in_fd, shared);
    shared->writer.start([shared_weak = std::weak_ptr<Shared>(shared)] {
        if (auto s = shared_weak.lock()) {
            log_error("writing the output failed; ending the run");
            s->output_failed.store(true);
            s->queue.abort();
        }
    });
    reader.start();

    ServeEnd end;
    {
        Dispatcher dispatcher(shared, router, options.max_in_flight, options.max_waiting, options.executor);
        end = dispatcher.run();
        // After `exit` (or a failed output) as after the end of the input.
        shared->end_waiting();
        if (end == ServeEnd::InputEnded) dispatcher.wait_for_requests(kInFlightGrace);
    }

    shared->queue.abort();
    reader.stop();
    shared->close_calls();
    shared->writer.finish();
    if (shared->output_failed.load()) end = ServeEnd::OutputClosed;
    return end;
}

}  // namespace vorlane::lsp
