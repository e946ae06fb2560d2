#include "concurrency/serial_queue.h"

#include <exception>
#include <string>

#include "util/logging.h"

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
        try {
            next();
        } catch (const std::exception& error) {
            log_event(LogLevel::Error, kLspLogTarget, std::string("queued task failed: ") + error.what());
        } catch (...) {
            log_event(LogLevel::Error, kLspLogTarget, "queued task failed");
        }
        next = nullptr;
        lock.lock();
    }
    draining_ = false;
}

}  // namespace vorlane
