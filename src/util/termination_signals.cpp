#include "util/termination_signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace vorlane {

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU};

// The termination signals whose action is the default one.
sigset_t signals_to_watch() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kTerminationSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        const bool default_action = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
        if (default_action) sigaddset(&set, signal);
    }
    return set;
}

}  // namespace

[[noreturn]] void end_by_signal(int signal, CoreDump core_dump) {
    // A process that is not dumpable dumps no core, whatever the limits say.
    if (core_dump == CoreDump::None) ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Sent to this thread, which alone unblocks it: it is delivered on the
    // unblocking, and its default action ends the whole process.
    ::pthread_kill(::pthread_self(), signal);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    // Not reached for a signal whose default action ends the process; the
    // shell's convention otherwise.
    ::_exit(128 + signal);
}

TerminationSignals::TerminationSignals(std::function<bool(int)> before_exit)
    : before_exit_(std::move(before_exit)), watched_(signals_to_watch()) {
    if (::pthread_sigmask(SIG_BLOCK, &watched_, nullptr) != 0) return;
    signal_fd_ = ::signalfd(-1, &watched_, SFD_CLOEXEC | SFD_NONBLOCK);
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (signal_fd_ >= 0 && wake_fd_ >= 0) {
        try {
            thread_ = std::thread([this] { watch(); });
        } catch (const std::system_error&) {
        }
    }
    if (!thread_.joinable()) {
        // Nobody would take them: let them act as they did.
        ::pthread_sigmask(SIG_UNBLOCK, &watched_, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wake_fd_, &one, sizeof one);
        thread_.join();
        ::pthread_sigmask(SIG_UNBLOCK, &watched_, nullptr);
    }
    if (signal_fd_ >= 0) ::close(signal_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

void TerminationSignals::watch() {
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A signal wins over the wake-up: once read it must be acted on.
        signalfd_siginfo info{};
        if (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            const int signal = static_cast<int>(info.ssi_signo);
            bool stopped_work = false;
            try {
                stopped_work = before_exit_ && before_exit_(signal);
            } catch (...) {
                // The process ends by the signal whatever the clean-up did.
            }
            end_by_signal(signal, stopped_work ? CoreDump::None : CoreDump::AsTheSystemSays);
        }
        if (fds[1].revents != 0) return;
    }
}

}  // namespace vorlane
