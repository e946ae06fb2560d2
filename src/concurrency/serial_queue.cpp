/*
 * Runs posted tasks one at a time in post order: a post to an idle queue spawns a drain, and later
 * posts only append.
 */
#include "concurrency/serial_queue.h"

namespace vorlane {

void SerialQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (draining_) return;  // the running drain takes it in turn
        draining_ = true;
    }
    executor_->spawn(kind_, [self = shared_from_this()] { self->drain(); });
}

void SerialQueue::drain() {
    std::unique_lock lock(mutex_);
    while (!tasks_.empty()) {
        std::function<void()> next = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        run_task_logging_failure(next, "queued task");
        // Destroys the task before relocking, so its captures are released outside mutex_.
        next = nullptr;
        lock.lock();
    }
    draining_ = false;
}

}  // namespace vorlane
