#pragma once
// pybabel runs on one project one at a time: its update and compile write
// through fixed temporary names in the locale directory, and a run whose
// rename fails deletes the catalog, so two overlapping runs can lose a
// catalog. Commands take turns in the order they asked; nothing is refused.
//
// A command waits for its turn on the thread that serves its request (the
// request is answered when the run has ended). It waits only for the run
// before it, which waits only for its child process, never for a pool task;
// so the wait cannot deadlock the pool, and a waiter whose request the client
// cancelled gives up its place and its thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace vorlane {

class PybabelTurns {
public:
    // Held for the length of one run; the next waiter goes when it ends.
    class Turn {
    public:
        Turn(Turn&& other) noexcept : turns_(std::exchange(other.turns_, nullptr)) {}
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() {
            if (turns_ != nullptr) turns_->end_turn();
        }

    private:
        friend class PybabelTurns;
        explicit Turn(PybabelTurns& turns) : turns_(&turns) {}
        PybabelTurns* turns_;
    };

    // How often a waiter asks whether it has been given up.
    static constexpr std::chrono::milliseconds kGiveUpPoll{50};

    // Waits until every caller that came before has had its turn, then holds
    // the turn; none (and no turn) once `given_up` answers true before the
    // turn is taken. `given_up` is asked under the turns' own lock: it must
    // only look at a flag.
    std::optional<Turn> wait_for_turn(const std::function<bool()>& given_up);

private:
    void end_turn();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::uint64_t> waiting_;  // tickets, oldest first
    std::uint64_t next_ticket_ = 0;
    bool running_ = false;
};

}  // namespace vorlane
