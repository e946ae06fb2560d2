#pragma once
// A multi-producer, single-consumer channel without a bound: sending never
// blocks. The channel closes for the receiver when every sender is gone (the
// receiver still gets what was queued first), and for senders when the
// receiver is gone (a send then fails and the value is dropped).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vorlane {

namespace channel_detail {

template <typename T>
struct Core {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    std::size_t senders = 0;
    bool receiver_alive = true;
};

}  // namespace channel_detail

template <typename T>
class UnboundedSender {
public:
    explicit UnboundedSender(std::shared_ptr<channel_detail::Core<T>> core) : core_(std::move(core)) {
        std::lock_guard lock(core_->mutex);
        ++core_->senders;
    }
    UnboundedSender(const UnboundedSender& other) : UnboundedSender(other.core_) {}
    UnboundedSender(UnboundedSender&& other) noexcept = default;
    UnboundedSender& operator=(const UnboundedSender&) = delete;
    UnboundedSender& operator=(UnboundedSender&&) = delete;
    ~UnboundedSender() {
        if (!core_) return;  // moved from
        std::lock_guard lock(core_->mutex);
        if (--core_->senders == 0) core_->ready.notify_all();
    }

    // False when the receiver is gone; the value is dropped then.
    bool send(T value) const {
        {
            std::lock_guard lock(core_->mutex);
            if (!core_->receiver_alive) return false;
            core_->queue.push_back(std::move(value));
        }
        core_->ready.notify_one();
        return true;
    }

private:
    std::shared_ptr<channel_detail::Core<T>> core_;
};

template <typename T>
class UnboundedReceiver {
public:
    explicit UnboundedReceiver(std::shared_ptr<channel_detail::Core<T>> core) : core_(std::move(core)) {}
    UnboundedReceiver(UnboundedReceiver&& other) noexcept = default;
    UnboundedReceiver(const UnboundedReceiver&) = delete;
    UnboundedReceiver& operator=(const UnboundedReceiver&) = delete;
    UnboundedReceiver& operator=(UnboundedReceiver&&) = delete;
    ~UnboundedReceiver() { close(); }

    // The next value, waiting for one; none once the channel is closed and empty.
    std::optional<T> receive() {
        std::unique_lock lock(core_->mutex);
        core_->ready.wait(lock, [&] { return !core_->queue.empty() || core_->senders == 0; });
        if (core_->queue.empty()) return std::nullopt;
        T value = std::move(core_->queue.front());
        core_->queue.pop_front();
        return value;
    }

    // The next value, waiting until `deadline` at most; none when the time
    // ran out first or the channel is closed and empty (closed() tells which).
    std::optional<T> receive_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(core_->mutex);
        core_->ready.wait_until(lock, deadline, [&] { return !core_->queue.empty() || core_->senders == 0; });
        if (core_->queue.empty()) return std::nullopt;
        T value = std::move(core_->queue.front());
        core_->queue.pop_front();
        return value;
    }

    // Every sender is gone and nothing is left to receive.
    bool closed() const {
        std::lock_guard lock(core_->mutex);
        return core_->queue.empty() && core_->senders == 0;
    }

    // Refuses further sends and drops what is queued.
    void close() {
        if (!core_) return;  // moved from
        std::lock_guard lock(core_->mutex);
        core_->receiver_alive = false;
        core_->queue.clear();
    }

private:
    std::shared_ptr<channel_detail::Core<T>> core_;
};

template <typename T>
std::pair<UnboundedSender<T>, UnboundedReceiver<T>> make_unbounded_channel() {
    auto core = std::make_shared<channel_detail::Core<T>>();
    return {UnboundedSender<T>(core), UnboundedReceiver<T>(core)};
}

}  // namespace vorlane
