#pragma once
// Waiting in tests for something another thread or process does.
#include <chrono>
#include <thread>

namespace vorlane {

// Polls until `condition` holds, for up to ten seconds; generous, since a
// loaded machine is slow. Answers whether it came to hold.
template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

}  // namespace vorlane
