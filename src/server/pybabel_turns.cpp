#include "server/pybabel_turns.h"

#include <algorithm>

namespace vorlane {

std::optional<PybabelTurns::Turn> PybabelTurns::wait_for_turn(const std::function<bool()>& given_up) {
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    waiting_.push_back(ticket);
    // Asked before every look at the turn, so a waiter given up just as its
    // turn came still runs nothing.
    while (!given_up()) {
        if (!running_ && waiting_.front() == ticket) {
            waiting_.pop_front();
            running_ = true;
            return std::optional<Turn>(Turn(*this));
        }
        changed_.wait_for(lock, kGiveUpPoll);
    }
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
    changed_.notify_all();  // the one behind may now be first
    return std::nullopt;
}

void PybabelTurns::end_turn() {
    std::lock_guard lock(mutex_);
    running_ = false;
    changed_.notify_all();
}

}  // namespace vorlane
