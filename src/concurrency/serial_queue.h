#pragma once
// Work that must happen one piece at a time, in the order it was posted (one
// document's lints, the batches of file events), without a thread per piece:
// posted tasks wait in this queue, and one executor task at a time drains it.
// Posting never waits. No thread waits for its turn.
//
//     auto queue = std::make_shared<SerialQueue>(executor, WorkKind::Cpu);
//     queue->post([] { ... });   // runs after everything posted before
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "concurrency/task_executor.h"

namespace vorlane {

class SerialQueue : public std::enable_shared_from_this<SerialQueue> {
public:
    // Create with std::make_shared: the draining task holds the queue.
    SerialQueue(std::shared_ptr<TaskExecutor> executor, WorkKind kind) : executor_(std::move(executor)), kind_(kind) {}
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues `task` behind every task posted before it. An exception escaping
    // the task is logged; the next task still runs.
    void post(std::function<void()> task);

private:
    void drain();

    std::shared_ptr<TaskExecutor> executor_;
    WorkKind kind_;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool draining_ = false;
};

}  // namespace vorlane
