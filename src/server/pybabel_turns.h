#pragma once
// pybabel runs on one project one at a time: its update and compile write
// through fixed temporary names in the locale directory, and a run whose
// rename fails deletes the catalog, so two overlapping runs can lose a
// catalog. Commands take turns in the order they asked; nothing is refused.
//
// The turns are a serial queue on the blocking pool: a command is queued and
// runs when the runs before it have ended, so a waiting command holds no
// thread (its request is answered later, through a Responder, when it has
// run). A command given up while it waited (its request was cancelled) runs
// nothing when its turn comes, and the next one goes at once.
#include <functional>
#include <memory>
#include <mutex>

#include "concurrency/serial_queue.h"
#include "concurrency/task_executor.h"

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

private:
    std::mutex mutex_;
    std::shared_ptr<SerialQueue> queue_;
};

}  // namespace vorlane
