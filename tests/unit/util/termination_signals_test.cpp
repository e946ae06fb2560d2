#include "util/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "test_support/temp_dir.h"
#include "util/stop_request.h"

namespace vorlane {
namespace {

// Each case runs in a process of its own (a fresh one: threads and signal
// masks are what is tested), which must end by the signal.
class TerminationSignalsDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

constexpr int kWatched[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU};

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

// Core dumps as large as the system lets this process make, written to
// `directory` (a core pattern without a directory names the current one).
void allow_core_dumps_in(const std::filesystem::path& directory) {
    rlimit limit{};
    ::getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_CORE, &limit);
    if (::chdir(directory.c_str()) != 0) ::_exit(3);
}

void no_core_dumps() {
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

TEST_F(TerminationSignalsDeathTest, TheProcessEndsByTheSignalOnceTheWorkInFlightHasEnded) {
    for (int signal : kWatched) {
        SCOPED_TRACE(signal);
        TempDir cores;
        // A signal whose default action dumps core ends the process without
        // one: the clean-up has changed what a dump would show.
        const auto killed_without_core = [signal](int status) {
            return WIFSIGNALED(status) && WTERMSIG(status) == signal && !WCOREDUMP(status);
        };
        EXPECT_EXIT(
            {
                allow_core_dumps_in(cores.path());
                StopRequest stop;
                TerminationSignals signals([&stop](int) { return stop.request_and_wait(); });
                // A thread started later has the signals blocked too: it must not take one.
                std::thread other([] { std::this_thread::sleep_for(std::chrono::seconds(30)); });
                work_until_stopped(stop, signal);
            },
            killed_without_core, "cleaned up");
        EXPECT_TRUE(std::filesystem::is_empty(cores.path()));
    }
}

TEST_F(TerminationSignalsDeathTest, WithoutWorkTheSignalEndsTheProcessAtOnce) {
    for (int signal : kWatched) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                no_core_dumps();
                StopRequest stop;
                TerminationSignals signals([&stop](int) { return stop.request_and_wait(); });
                ::kill(::getpid(), signal);
                std::this_thread::sleep_for(std::chrono::seconds(30));
                ::_exit(0);
            },
            ::testing::KilledBySignal(signal), "");
    }
}

TEST_F(TerminationSignalsDeathTest, ASignalIgnoredOrCaughtBeforeStaysSo) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            static volatile std::sig_atomic_t caught = 0;
            std::signal(SIGUSR1, [](int) { caught = 1; });
            bool called = false;
            {
                TerminationSignals signals([&called](int) {
                    called = true;
                    return false;
                });
                ::kill(::getpid(), SIGHUP);
                ::kill(::getpid(), SIGUSR1);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            ::_exit(called ? 1 : caught == 1 ? 7 : 2);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(TerminationSignalsDeathTest, ASignalPendingWhenWatchingEndsActsAsItWould) {
    // Once the watcher is gone, a signal sent meanwhile is delivered as usual.
    EXPECT_EXIT(
        {
            {
                TerminationSignals signals([](int) { return false; });
            }
            ::kill(::getpid(), SIGINT);
            std::this_thread::sleep_for(std::chrono::seconds(30));
            ::_exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace vorlane
