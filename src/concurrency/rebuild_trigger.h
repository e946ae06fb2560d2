#pragma once
// The rebuild channel: a latest-value signal without payload. Every send
// advances a version; the receiver remembers the last version it saw, so any
// number of sends between two waits count as one change. There is one sender
// (kept in ServerState::rebuild_trigger) and one receiver (the rebuild task).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace vorlane {

class RebuildReceiver;

namespace rebuild_detail {
struct Channel {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t version = 0;
    bool sender_alive = true;
    bool receiver_alive = true;
};
}  // namespace rebuild_detail

enum class RebuildWait {
    Changed,  // a send came since the receiver last looked
    TimedOut,  // the deadline passed without a send
    Closed,  // the sender is gone and no send is left unseen
};

class RebuildSender {
public:
    RebuildSender(RebuildSender&& other) noexcept : channel_(std::move(other.channel_)) {}
    RebuildSender& operator=(RebuildSender&&) = delete;
    RebuildSender(const RebuildSender&) = delete;
    ~RebuildSender() {
        if (!channel_) return;
        std::lock_guard lock(channel_->mutex);
        channel_->sender_alive = false;
        channel_->changed.notify_all();
    }

    // Advances the version and wakes the receiver; false (and nothing
    // happens) when the receiver is gone. Never waits for the receiver.
    bool send() const {
        std::lock_guard lock(channel_->mutex);
        if (!channel_->receiver_alive) return false;
        ++channel_->version;
        channel_->changed.notify_all();
        return true;
    }

private:
    friend std::pair<RebuildSender, RebuildReceiver> make_rebuild_channel();
    explicit RebuildSender(std::shared_ptr<rebuild_detail::Channel> channel) : channel_(std::move(channel)) {}
    std::shared_ptr<rebuild_detail::Channel> channel_;
};

class RebuildReceiver {
public:
    RebuildReceiver(RebuildReceiver&& other) noexcept : channel_(std::move(other.channel_)), seen_(other.seen_) {}
    RebuildReceiver& operator=(RebuildReceiver&&) = delete;
    RebuildReceiver(const RebuildReceiver&) = delete;
    ~RebuildReceiver() {
        if (!channel_) return;
        std::lock_guard lock(channel_->mutex);
        channel_->receiver_alive = false;
    }

    // Waits for a version not seen yet and marks it seen; false once the
    // sender is gone (a send made before that is still reported first).
    bool changed() { return wait_until(std::chrono::steady_clock::time_point::max()) == RebuildWait::Changed; }

    // The same with a deadline: the rebuild's quiet period waits with it.
    RebuildWait wait_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(channel_->mutex);
        auto ready = [&] { return channel_->version != seen_ || !channel_->sender_alive; };
        if (deadline == std::chrono::steady_clock::time_point::max()) {
            channel_->changed.wait(lock, ready);
        } else if (!channel_->changed.wait_until(lock, deadline, ready)) {
            return RebuildWait::TimedOut;
        }
        if (channel_->version != seen_) {
            seen_ = channel_->version;
            return RebuildWait::Changed;
        }
        return RebuildWait::Closed;
    }
    RebuildWait wait_for(std::chrono::steady_clock::duration timeout) {
        return wait_until(std::chrono::steady_clock::now() + timeout);
    }

private:
    friend std::pair<RebuildSender, RebuildReceiver> make_rebuild_channel();
    explicit RebuildReceiver(std::shared_ptr<rebuild_detail::Channel> channel) : channel_(std::move(channel)) {}
    std::shared_ptr<rebuild_detail::Channel> channel_;
    std::uint64_t seen_ = 0;
};

// A new channel at version 0; the receiver has seen 0, so its first wait
// lasts until the first send.
inline std::pair<RebuildSender, RebuildReceiver> make_rebuild_channel() {
    auto channel = std::make_shared<rebuild_detail::Channel>();
    return {RebuildSender(channel), RebuildReceiver(channel)};
}

}  // namespace vorlane
