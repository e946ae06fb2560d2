#pragma once
// pybabel runs on one project one at a time: its update and compile write
// through fixed temporary names in the locale directory, and a run whose
// rename fails deletes the catalog, so two overlapping runs can lose a
// catalog. Commands take turns in the order they asked; nothing is refused.
// (Runs of other processes are kept apart by the lock run_pybabel takes on
// the locale directory; the turns keep the server's own runs from each
// holding a thread while they wait for it.)
//
// The turns are a serial queue on the blocking pool: a command is queued and
// runs when the runs before it have ended, so a waiting command holds no
// thread (its request is answered later, through a Responder, when it has
// run). A command given up while it waited (its request was cancelled, by the
// client or by the end of the connection) runs nothing when its turn comes,
// and the next one goes at once.
//
// A termination signal ends the server through stop_all(): the running
// command's pybabel is stopped, its files removed and what it left half done
// put right before the process ends.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "concurrency/serial_queue.h"
#include "concurrency/task_executor.h"
#include "util/stop_request.h"

namespace vorlane {

class PybabelTurns {
public:
    // Queues `run` behind every command queued before it. When its turn
    // comes it runs on `executor`'s blocking pool, unless `given_up` then
    // answers true; either way the next command's turn follows. The queue is
    // made on the first command, on the executor that one names: a server
    // has one executor.
    void take_turn(const std::shared_ptr<TaskExecutor>& executor, std::function<bool()> given_up,
                   std::function<void()> run);

    // Waits until every command queued so far has had its turn (run or given
    // up). The end of the server waits here, once the connection has given up
    // the waiting commands, so that a running pybabel finishes (and lets go of
    // its lock) before the process ends.
    void wait_until_idle();

    // The end of the process: the command that runs is stopped (its run
    // is handed interrupt(): pybabel and what it started are stopped, the
    // run's files removed), no waiting one starts, and this returns once no
    // command runs any more: whether one had its turn then.
    bool stop_all();

    // What a command's run is to be stopped by (PybabelHooks::interrupt).
    const StopRequest& interrupt() const { return *interrupt_; }

private:
    // The turns not yet over; the queued tasks share it.
    struct Pending {
        std::mutex mutex;
        std::condition_variable idle;
        std::size_t count = 0;
    };

    std::mutex mutex_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
    // Shared with the queued turns, which may outlast this object's owner.
    std::shared_ptr<StopRequest> interrupt_ = std::make_shared<StopRequest>();
};

}  // namespace vorlane
