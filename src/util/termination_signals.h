#pragma once
// SIGTERM, SIGINT and SIGHUP taken by a thread of their own, so that the
// process can stop what it has running (a pybabel child and the temporary
// files made for it) before it ends with the signal.
//
// The signals are blocked in the thread that makes this object and in every
// thread started after it (threads inherit the mask), and read from a
// signalfd by the watching thread: no handler runs, so nothing here is
// restricted to async-signal-safe calls and no global state is involved.
// When a signal arrives the watcher calls `before_exit(signal)`, then ends
// the process by that signal with its default action, so that the parent
// sees the signal as the cause (as if nothing had been blocked).
//
// A signal the process ignores when this is made (nohup, a shell's
// background job) is left alone: it stays ignored.
#include <functional>
#include <thread>

namespace vorlane {

class TerminationSignals {
public:
    // Make this before any other thread is started: a thread started
    // earlier keeps the signals unblocked and may take one itself.
    explicit TerminationSignals(std::function<void(int signal)> before_exit);
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
    // Stops watching and unblocks the signals in the calling thread, so a
    // signal still pending ends the process as it would have. While a
    // signal's `before_exit` runs this waits, and the process then ends.
    ~TerminationSignals();

    // Whether the watcher runs (false when the system refused a signalfd or
    // a thread; the signals then keep their default action).
    bool watching() const { return thread_.joinable(); }

private:
    void watch();

    std::function<void(int)> before_exit_;
    int signal_fd_ = -1;
    int wake_fd_ = -1;
    std::thread thread_;
};

// Ends the process by `signal` with the signal's default action, from any
// thread whose other signals may stay blocked; does not return.
[[noreturn]] void end_by_signal(int signal);

}  // namespace vorlane
