#pragma once
// The server's threads: two bounded pools and a few dedicated loops.
//
//   executor.spawn_cpu(task);       // parsing, linting, rule checks: at most
//                                   // one thread per core
//   executor.spawn_blocking(task);  // waits on something outside the
//                                   // process: file loads, workspace scans,
//                                   // pybabel runs, the editor's answers
//   executor.start_loop(loop);      // a task that lives as long as the
//                                   // server (the rebuild loop, a watcher)
//
// The number of threads never grows with the number of queued tasks: a pool
// starts threads on demand up to its bound, and beyond it tasks wait in the
// pool's queue, in spawn order. Idle pool threads end after a while.
//
// The one rule for tasks: never wait for another task of a pool (a result it
// will produce, a queue it will drain). With every thread of a pool waiting
// that way, nothing would run the awaited task. Waiting for locks held for a
// short time, for the file system, a child process or the editor is fine
// (blocking pool for the long ones). Order between tasks comes from
// SerialQueue (concurrency/serial_queue.h), not from waiting.
//
// When the system refuses a thread, the pool runs with the threads it has;
// when it has none, the task runs on the calling thread before spawn
// returns, so work is late, never lost.
//
// Tasks are never joined: destroying the executor ends idle threads, while
// running and queued tasks still finish, so a task must own (by shared
// handles) everything it touches. An exception escaping a task is logged.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace vorlane {

enum class WorkKind {
    Cpu,  // computes: runs on the CPU pool
    Blocking,  // waits for the outside world: runs on the blocking pool
};

struct ExecutorLimits {
    std::size_t cpu_threads = 0;  // 0: one per usable CPU (usable_cpu_count)
    std::size_t blocking_threads = 16;
};

// Starts `body` on a new detached thread; throws std::system_error when the
// system refuses one. Tests pass their own to refuse threads on purpose.
using ThreadStarter = std::function<void(std::function<void()> body)>;
void start_detached_thread(std::function<void()> body);

// Runs a task; an exception escaping it is logged as "{what} failed: ...",
// never rethrown. Every pool and queue runs its tasks through this.
void run_task_logging_failure(std::function<void()>& task, std::string_view what);

class TaskExecutor {
public:
    explicit TaskExecutor(ExecutorLimits limits = {}, ThreadStarter start_thread = start_detached_thread);
    ~TaskExecutor();
    TaskExecutor(const TaskExecutor&) = delete;
    TaskExecutor& operator=(const TaskExecutor&) = delete;

    void spawn(WorkKind kind, std::function<void()> task);
    void spawn_cpu(std::function<void()> task) { spawn(WorkKind::Cpu, std::move(task)); }
    void spawn_blocking(std::function<void()> task) { spawn(WorkKind::Blocking, std::move(task)); }

    // Runs `loop` on a thread of its own, outside both pools; false (and
    // `loop` never runs) when the system refuses the thread.
    bool start_loop(std::function<void()> loop);

    // The most threads each pool runs at once.
    std::size_t thread_limit(WorkKind kind) const;

private:
    class Pool;
    std::shared_ptr<Pool> cpu_;
    std::shared_ptr<Pool> blocking_;
    ThreadStarter start_thread_;
};

}  // namespace vorlane
