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
    queue->post([given_up = std::move(given_up), run = std::move(run)] {
        if (!given_up()) run();
    });
}

}  // namespace vorlane
