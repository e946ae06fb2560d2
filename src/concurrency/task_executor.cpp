/*
 * Runs the executor as two pools, each a mutex-guarded deque of tasks with a count of worker
 * threads and of idle ones. spawn queues a task and then wakes an idle worker, starts a new worker
 * through the ThreadStarter while under the bound, or runs queued tasks on the caller when no
 * worker exists at all. Workers take tasks oldest first and wait up to kIdleLifetime for more
 * before their thread ends. Each worker holds its pool by shared_ptr, so the executor's destructor
 * only sets the stop flag and never joins.
 */
#include "concurrency/task_executor.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "concurrency/cpu_count.h"
#include "util/logging.h"

namespace vorlane {

namespace {

// How long an idle worker waits for a new task before its thread returns.
constexpr auto kIdleLifetime = std::chrono::seconds(30);

}  // namespace

// The task is taken by reference so callers can reset it afterwards, releasing its captures before
// they retake their lock.
void run_task_logging_failure(std::function<void()>& task, std::string_view what) {
    try {
        task();
    } catch (const std::exception& error) {
        log_event(LogLevel::Error, kLspLogTarget, std::string(what) + " failed: " + error.what());
    } catch (...) {
        log_event(LogLevel::Error, kLspLogTarget, std::string(what) + " failed");
    }
}

// Nothing joins the thread, so the body must own whatever it uses, as pool workers do through
// shared_from_this.
void start_detached_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

// A queue of tasks and up to `max_threads` workers that take them in order.
// The workers own the pool (through shared_from_this), so it outlives the
// executor while a task runs.
class TaskExecutor::Pool : public std::enable_shared_from_this<Pool> {
public:
    // A bound of 0 becomes 1, so a pool built with blocking_threads = 0 still gets one worker.
    Pool(std::size_t max_threads, const char* name)
        : max_threads_(std::max<std::size_t>(max_threads, 1)), name_(name) {}

    std::size_t max_threads() const { return max_threads_; }

    void spawn(std::function<void()> task, const ThreadStarter& start_thread) {
        std::unique_lock lock(mutex_);
        tasks_.push_back(std::move(task));
        // Enough idle workers for every queued task, this one included: for example, 2 idle with 2
        // queued wakes one and starts nothing.
        if (idle_ >= tasks_.size()) {
            wake_.notify_one();
            return;
        }
        if (threads_ >= max_threads_) return;  // a running worker takes it in turn
        // Counting the thread before unlocking reserves its slot, so concurrent spawns cannot
        // start more than max_threads_.
        ++threads_;
        lock.unlock();
        try {
            start_thread([self = shared_from_this()] { self->work(); });
            return;
        } catch (const std::system_error& error) {
            // Only a warning: the task stays queued for the workers there are or for the loop
            // below.
            log_event(LogLevel::Warn, kLspLogTarget, std::string("could not start a ") + name_ + " thread",
                      {{"error", error.what()}});
        }
        lock.lock();
        // Gives back the slot reserved above.
        --threads_;
        if (threads_ > 0) return;  // the workers there are take the task
        // No worker at all, so nobody else takes from the queue: run what is
        // queued here rather than leave it waiting for a thread.
        while (!tasks_.empty() && threads_ == 0) {
            std::function<void()> next = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            run_task_logging_failure(next, "background task");
            next = nullptr;
            lock.lock();
        }
    }

    // Only idle workers leave at once; busy ones see the flag once the queue is empty.
    void stop() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            if (!tasks_.empty()) {
                std::function<void()> next = std::move(tasks_.front());
                tasks_.pop_front();
                lock.unlock();
                run_task_logging_failure(next, "background task");
                next = nullptr;  // release what the task captured before idling
                lock.lock();
                continue;
            }
            // Checked only after the queue is empty, so tasks queued before stop still run.
            if (stopping_) break;
            ++idle_;
            // False only when the whole idle time passed with no task and no stop; after a stop
            // the loop comes back here with an empty queue and breaks.
            const bool woke = wake_.wait_for(lock, kIdleLifetime, [&] { return !tasks_.empty() || stopping_; });
            --idle_;
            if (!woke) break;
        }
        // The lock is held on every way out of the loop, so this decrement is guarded.
        --threads_;
    }

    const std::size_t max_threads_;
    const char* name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    // Running workers plus slots reserved by spawn while a thread is being started.
    std::size_t threads_ = 0;
    // Workers currently inside wait_for; spawn compares it with the queue length.
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// A cpu_threads of 0 sizes the CPU pool by usable_cpu_count().
TaskExecutor::TaskExecutor(ExecutorLimits limits, ThreadStarter start_thread)
    : cpu_(std::make_shared<Pool>(limits.cpu_threads != 0 ? limits.cpu_threads : usable_cpu_count(), "CPU")),
      blocking_(std::make_shared<Pool>(limits.blocking_threads, "blocking")),
      start_thread_(std::move(start_thread)) {}

TaskExecutor::~TaskExecutor() {
    cpu_->stop();
    blocking_->stop();
}

// Any kind other than Cpu goes to the blocking pool.
void TaskExecutor::spawn(WorkKind kind, std::function<void()> task) {
    (kind == WorkKind::Cpu ? cpu_ : blocking_)->spawn(std::move(task), start_thread_);
}

bool TaskExecutor::start_loop(std::function<void()> loop) {
    try {
        // The loop runs through the same logging wrapper, so an escaping exception ends its thread
        // after being logged.
        start_thread_([loop = std::move(loop)]() mutable { run_task_logging_failure(loop, "background task"); });
        return true;
    } catch (const std::system_error& error) {
        log_event(LogLevel::Error, kLspLogTarget, "could not start a thread", {{"error", error.what()}});
        return false;
    }
}

std::size_t TaskExecutor::thread_limit(WorkKind kind) const {
    // The clamped bound, never below 1.
    return (kind == WorkKind::Cpu ? cpu_ : blocking_)->max_threads();
}

}  // namespace vorlane
