#include "util/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

#include "util/stop_request.h"

namespace vorlane {
namespace {

// Each case runs in a process of its own (a fresh one: threads and signal
// masks are what is tested), which must end by the signal.
class TerminationSignalsDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Work in flight that takes a while to clean up once stopped, then says so.
void work_until_stopped(StopRequest& stop, int signal) {
    std::optional<StopRequest::Work> work = stop.begin_work();
    ::kill(::getpid(), signal);
    while (!stop.requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::fputs("cleaned up\n", stderr);
    work.reset();
    for (;;) ::pause();
}

TEST_F(TerminationSignalsDeathTest, TheProcessEndsByTheSignalOnceTheWorkInFlightHasEnded) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                StopRequest stop;
                TerminationSignals signals([&stop](int) { stop.request_and_wait(); });
                // A thread started later has the signals blocked too: it must not take one.
                std::thread other([] { std::this_thread::sleep_for(std::chrono::seconds(30)); });
                work_until_stopped(stop, signal);
            },
            ::testing::KilledBySignal(signal), "cleaned up");
    }
}

TEST_F(TerminationSignalsDeathTest, WithoutWorkTheSignalEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            StopRequest stop;
            TerminationSignals signals([&stop](int) { stop.request_and_wait(); });
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(30));
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST_F(TerminationSignalsDeathTest, AnIgnoredSignalStaysIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            bool called = false;
            {
                TerminationSignals signals([&called](int) { called = true; });
                ::kill(::getpid(), SIGHUP);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            ::_exit(called ? 1 : 7);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(TerminationSignalsDeathTest, ASignalPendingWhenWatchingEndsActsAsItWould) {
    // Once the watcher is gone, a signal sent meanwhile is delivered as usual.
    EXPECT_EXIT(
        {
            {
                TerminationSignals signals([](int) {});
            }
            ::kill(::getpid(), SIGINT);
            std::this_thread::sleep_for(std::chrono::seconds(30));
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace vorlane
