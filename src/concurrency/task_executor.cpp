#include "concurrency/task_executor.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "util/logging.h"

namespace vorlane {

namespace {
constexpr auto kIdleLifetime = std::chrono::seconds(30);
}

struct TaskExecutor::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::size_t idle = 0;
    bool stopping = false;
};

namespace {

void run_task(std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& error) {
        log_event(LogLevel::Error, kLspLogTarget, std::string("background task failed: ") + error.what());
    } catch (...) {
        log_event(LogLevel::Error, kLspLogTarget, "background task failed");
    }
}

}  // namespace

TaskExecutor::TaskExecutor() : shared_(std::make_shared<Shared>()) {}

TaskExecutor::~TaskExecutor() {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->wake.notify_all();
}

void TaskExecutor::spawn(std::function<void()> task) {
    std::unique_lock lock(shared_->mutex);
    shared_->tasks.push_back(std::move(task));
    if (shared_->idle > shared_->tasks.size() - 1) {
        shared_->wake.notify_one();
        return;
    }
    lock.unlock();
    std::thread([shared = shared_] {
        std::unique_lock lock(shared->mutex);
        while (true) {
            if (!shared->tasks.empty()) {
                auto next = std::move(shared->tasks.front());
                shared->tasks.pop_front();
                lock.unlock();
                run_task(next);
                next = nullptr;  // release what the task captured before idling
                lock.lock();
                continue;
            }
            if (shared->stopping) return;
            ++shared->idle;
            bool woke =
                shared->wake.wait_for(lock, kIdleLifetime, [&] { return !shared->tasks.empty() || shared->stopping; });
            --shared->idle;
            if (!woke) return;
        }
    }).detach();
}

}  // namespace vorlane
