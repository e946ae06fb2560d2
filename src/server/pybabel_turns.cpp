#include "server/pybabel_turns.h"

#include <utility>

namespace vorlane {

void PybabelTurns::take_turn(const std::shared_ptr<TaskExecutor>& executor, std::function<bool()> given_up,
                             std::function<void()> run) {
    std::shared_ptr<SerialQueue> queue;
    {
        std::lock_guard lock(mutex_);
        if (!queue_) queue_ = std::make_shared<SerialQueue>(executor, WorkKind::Blocking);
        queue = queue_;
    }
    {
        std::lock_guard lock(pending_->mutex);
        ++pending_->count;
    }
    queue->post([pending = pending_, interrupt = interrupt_, given_up = std::move(given_up), run = std::move(run)] {
        // Over however the turn ends (the queue logs an exception).
        struct Over {
            Pending& pending;
            ~Over() {
                std::lock_guard lock(pending.mutex);
                if (--pending.count == 0) pending.idle.notify_all();
            }
        } over{*pending};
        // The end of the process waits for a run it has let begin.
        const std::optional<StopRequest::Work> in_flight = interrupt->begin_work();
        if (in_flight && !given_up()) run();
    });
}

bool PybabelTurns::stop_all() { return interrupt_->request_and_wait(); }

void PybabelTurns::wait_until_idle() {
    std::unique_lock lock(pending_->mutex);
    pending_->idle.wait(lock, [&] { return pending_->count == 0; });
}

}  // namespace vorlane
