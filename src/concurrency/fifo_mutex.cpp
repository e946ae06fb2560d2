/*
 * Tickets are numbered in order under mutex_. A waiter enters when now_serving_ reaches its
 * number, and each release advances now_serving_, skipping the numbers of tickets dropped unused,
 * then wakes every waiter.
 */
#include "concurrency/fifo_mutex.h"

#include <utility>

namespace vorlane {

FifoMutex::Ticket::Ticket(Ticket&& other) noexcept : owner_(std::move(other.owner_)), number_(other.number_) {}

FifoMutex::Ticket::~Ticket() {
    if (!owner_) return;
    std::lock_guard lock(owner_->mutex_);
    owner_->release_turn(number_);
}

FifoMutex::Guard FifoMutex::Ticket::wait() && {
    // Moving owner_ out leaves the Ticket empty, so its destructor does not give up the turn a
    // second time.
    std::shared_ptr<FifoMutex> owner = std::move(owner_);
    std::unique_lock lock(owner->mutex_);
    owner->turn_.wait(lock, [&] { return owner->now_serving_ == number_; });
    return Guard(std::move(owner));
}

FifoMutex::Guard::Guard(Guard&& other) noexcept : owner_(std::move(other.owner_)) {}

FifoMutex::Guard::~Guard() {
    if (!owner_) return;
    std::lock_guard lock(owner_->mutex_);
    owner_->advance();
}

FifoMutex::Ticket FifoMutex::enqueue() {
    std::lock_guard lock(mutex_);
    return Ticket(shared_from_this(), next_ticket_++);
}

void FifoMutex::release_turn(std::uint64_t number) {
    if (number == now_serving_) {
        advance();
    } else {
        abandoned_.insert(number);
    }
}

void FifoMutex::advance() {
    ++now_serving_;
    // For example, serving 3 with 4 and 5 abandoned, now_serving_ ends at 6.
    while (!abandoned_.empty() && *abandoned_.begin() == now_serving_) {
        abandoned_.erase(abandoned_.begin());
        ++now_serving_;
    }
    turn_.notify_all();
}

}  // namespace vorlane
