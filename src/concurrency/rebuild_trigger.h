#pragma once
// The rebuild channel: a latest-value signal without payload. Every send
// advances a version; the receiver remembers the last version it saw, so any
// number of sends between two waits count as one change. There is one sender
// (kept in ServerState::rebuild_trigger) and one receiver (the rebuild task).
//
// The receiver's deadlines follow the steady clock, or, in a channel made by
// make_rebuild_channel_with_manual_clock, a clock that moves only when told:
// a test then decides exactly when a quiet period ends instead of sleeping.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vorlane {

class RebuildReceiver;
struct ManualClockRebuildChannel;
ManualClockRebuildChannel make_rebuild_channel_with_manual_clock();

namespace rebuild_detail {
struct Channel {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t version = 0;
    bool sender_alive = true;
    bool receiver_alive = true;
    // Manual clock only: its reading, and while the receiver waits, the
    // version it has seen and its deadline.
    struct Waiting {
        std::uint64_t seen = 0;
        std::chrono::steady_clock::time_point deadline;
    };
    std::optional<std::chrono::steady_clock::time_point> manual_now;
    std::optional<Waiting> waiting;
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
    friend ManualClockRebuildChannel make_rebuild_channel_with_manual_clock();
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
        channel_->changed.notify_all();  // for a manual clock's wait_until_receiver_waits
    }

    // Waits for a version not seen yet and marks it seen; false once the
    // sender is gone (a send made before that is still reported first).
    bool changed() { return wait_until(std::chrono::steady_clock::time_point::max()) == RebuildWait::Changed; }

    // The same with a deadline on the channel's clock.
    RebuildWait wait_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(channel_->mutex);
        return wait_locked(lock, deadline);
    }
    // The same with a timeout from now: the rebuild's quiet period waits with it.
    RebuildWait wait_for(std::chrono::steady_clock::duration timeout) {
        std::unique_lock lock(channel_->mutex);
        const auto now = channel_->manual_now ? *channel_->manual_now : std::chrono::steady_clock::now();
        return wait_locked(lock, now + timeout);
    }

private:
    friend std::pair<RebuildSender, RebuildReceiver> make_rebuild_channel();
    friend ManualClockRebuildChannel make_rebuild_channel_with_manual_clock();
    explicit RebuildReceiver(std::shared_ptr<rebuild_detail::Channel> channel) : channel_(std::move(channel)) {}

    RebuildWait wait_locked(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline) {
        auto ready = [&] { return channel_->version != seen_ || !channel_->sender_alive; };
        if (channel_->manual_now) {
            channel_->waiting = rebuild_detail::Channel::Waiting{seen_, deadline};
            channel_->changed.notify_all();  // a test may wait for the receiver to settle
            channel_->changed.wait(lock, [&] { return ready() || *channel_->manual_now >= deadline; });
            channel_->waiting.reset();
            if (!ready()) return RebuildWait::TimedOut;
        } else if (deadline == std::chrono::steady_clock::time_point::max()) {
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

    std::shared_ptr<rebuild_detail::Channel> channel_;
    std::uint64_t seen_ = 0;
};

// A new channel at version 0; the receiver has seen 0, so its first wait
// lasts until the first send.
inline std::pair<RebuildSender, RebuildReceiver> make_rebuild_channel() {
    auto channel = std::make_shared<rebuild_detail::Channel>();
    return {RebuildSender(channel), RebuildReceiver(channel)};
}

// The hand-moved clock of a channel (for tests): its time starts at the
// clock's epoch and stands still until advance().
class ManualRebuildClock {
public:
    // Moves the time on by `step` and wakes the receiver.
    void advance(std::chrono::steady_clock::duration step) const {
        std::lock_guard lock(channel_->mutex);
        *channel_->manual_now += step;
        channel_->changed.notify_all();
    }

    // Returns once the receiver waits with every send seen and its deadline
    // still ahead, so it stays put until the next send or advance (or once
    // the receiver is gone).
    void wait_until_receiver_waits() const {
        std::unique_lock lock(channel_->mutex);
        channel_->changed.wait(lock, [&] {
            const auto& waiting = channel_->waiting;
            return !channel_->receiver_alive || (waiting && waiting->seen == channel_->version &&
                                                 channel_->sender_alive && *channel_->manual_now < waiting->deadline);
        });
    }

private:
    friend ManualClockRebuildChannel make_rebuild_channel_with_manual_clock();
    explicit ManualRebuildClock(std::shared_ptr<rebuild_detail::Channel> channel) : channel_(std::move(channel)) {}
    std::shared_ptr<rebuild_detail::Channel> channel_;
};

struct ManualClockRebuildChannel {
    RebuildSender sender;
    RebuildReceiver receiver;
    ManualRebuildClock clock;
};

inline ManualClockRebuildChannel make_rebuild_channel_with_manual_clock() {
    auto channel = std::make_shared<rebuild_detail::Channel>();
    channel->manual_now = std::chrono::steady_clock::time_point{};
    return {RebuildSender(channel), RebuildReceiver(channel), ManualRebuildClock(channel)};
}

}  // namespace vorlane
