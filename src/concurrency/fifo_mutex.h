#pragma once
// A mutex that admits its holders in the order they queued up (std::mutex
// promises no order). The order is fixed when a ticket is taken, which never
// waits; waiting for the turn comes later, possibly on another thread. So a
// notification handler takes a ticket in arrival order and hands it to the
// task that does the work, and one document's changes apply in arrival order.
//
//     auto ticket = mutex->enqueue();               // in the handler
//     spawn([ticket = std::move(ticket)]() mutable {
//         auto guard = std::move(ticket).wait();   // in the task
//         ...
//     });
//
// A ticket dropped without waiting gives up its turn.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace vorlane {

class FifoMutex : public std::enable_shared_from_this<FifoMutex> {
public:
    class Guard;

    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&&) = delete;
        Ticket(const Ticket&) = delete;
        ~Ticket();
        // Waits until every earlier ticket's holder has released the mutex.
        Guard wait() &&;

    private:
        friend class FifoMutex;
        Ticket(std::shared_ptr<FifoMutex> owner, std::uint64_t number) : owner_(std::move(owner)), number_(number) {}
        std::shared_ptr<FifoMutex> owner_;
        std::uint64_t number_ = 0;
    };

    class Guard {
    public:
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        ~Guard();

    private:
        friend class FifoMutex;
        explicit Guard(std::shared_ptr<FifoMutex> owner) : owner_(std::move(owner)) {}
        std::shared_ptr<FifoMutex> owner_;
    };

    // Create through std::make_shared: tickets keep the mutex alive.
    static std::shared_ptr<FifoMutex> create() { return std::make_shared<FifoMutex>(); }

    // Takes the next place in line; never waits.
    Ticket enqueue();
    // enqueue() and wait() in one.
    Guard lock() { return enqueue().wait(); }

private:
    void release_turn(std::uint64_t number);  // caller holds mutex_
    void advance();  // caller holds mutex_

    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t now_serving_ = 0;
    std::set<std::uint64_t> abandoned_;
};

}  // namespace vorlane
