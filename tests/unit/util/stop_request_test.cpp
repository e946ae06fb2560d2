#include "util/stop_request.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vorlane {
namespace {

bool readable(int fd) {
    pollfd one{fd, POLLIN, 0};
    return ::poll(&one, 1, 0) == 1;
}

TEST(StopRequest, TheAskerWaitsForWorkInFlightAndNoWorkBeginsAfter) {
    StopRequest stop;
    ASSERT_GE(stop.fd(), 0);
    EXPECT_FALSE(readable(stop.fd()));

    std::optional<StopRequest::Work> work = stop.begin_work();
    ASSERT_TRUE(work.has_value());
    std::atomic<bool> returned{false};
    std::atomic<bool> had_work{false};
    std::thread asker([&] {
        had_work = stop.request_and_wait();
        returned = true;
    });
    // The work sees the request (by its flag or its descriptor) and the
    // asker waits until the work has ended.
    while (!stop.requested()) std::this_thread::yield();
    EXPECT_TRUE(readable(stop.fd()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    work.reset();
    asker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(had_work.load());

    // Asked once, asked for good: nothing begins, and asking again waits for nothing.
    EXPECT_FALSE(stop.begin_work().has_value());
    EXPECT_TRUE(readable(stop.fd()));
    EXPECT_FALSE(stop.request_and_wait());
}

}  // namespace
}  // namespace vorlane
