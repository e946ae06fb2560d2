#pragma once
// Runs background tasks and blocking work on worker threads. A task that
// waits (for a lock, a signal, the editor's answer) occupies its thread, so
// the executor starts a new thread whenever no idle one is free: a waiting
// task never holds up another. Idle threads end after a while.
//
// Tasks are never joined: destroying the executor stops idle threads, while
// running tasks finish on their own, so a task must own (by shared handles)
// everything it touches.
#include <functional>
#include <memory>

namespace vorlane {

class TaskExecutor {
public:
    TaskExecutor();
    ~TaskExecutor();
    TaskExecutor(const TaskExecutor&) = delete;
    TaskExecutor& operator=(const TaskExecutor&) = delete;

    // Starts the task on a worker thread. An exception escaping the task is
    // logged, never rethrown.
    void spawn(std::function<void()> task);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vorlane
