#pragma once
// The signals that end a process from outside taken by a thread of their
// own, so that the process can stop what it has running (a pybabel child and
// the files made for it) before it ends with the signal.
//
// Watched: SIGTERM, SIGINT (Ctrl-C), SIGHUP, SIGQUIT (Ctrl-\), SIGUSR1,
// SIGUSR2, SIGALRM and SIGXCPU: each ends a process by default, and none is
// raised by vorlane itself. Not watched: the signals of faults (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) and SIGABRT, which must end the
// process where they happen; SIGXFSZ, which a write of the thread itself
// causes; SIGPROF and SIGVTALRM, whose timers belong to profilers; SIGIO,
// SIGPWR, SIGSTKFLT and the real-time signals, which are not a request to
// end, or are glibc's own; SIGPIPE, which the server ignores.
//
// The signals are blocked in the thread that makes this object and in every
// thread started after it (threads inherit the mask), and read from a
// signalfd by the watching thread: no handler runs, so nothing here is
// restricted to async-signal-safe calls and no global state is involved.
// When a signal arrives the watcher calls `before_exit(signal)`, then ends
// the process by that signal with its default action, so that the parent
// sees the signal as the cause (as if nothing had been blocked). When
// `before_exit` says it stopped work, a signal whose default action dumps
// core (SIGQUIT, SIGXCPU) ends the process without a core dump: the dump
// would show the process after its clean-up, not what the signal cut short.
//
// A signal whose action is not the default when this is made (ignored by
// nohup or a shell's background job, or caught by a handler someone
// installed) is left alone: it stays as it is.
#include <signal.h>

#include <functional>
#include <thread>

namespace vorlane {

class TerminationSignals {
public:
    // `before_exit` returns whether it stopped work in flight. Make this
    // before any other thread is started: a thread started earlier keeps
    // the signals unblocked and may take one itself.
    explicit TerminationSignals(std::function<bool(int signal)> before_exit);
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

    std::function<bool(int)> before_exit_;
    sigset_t watched_{};
    int signal_fd_ = -1;
    int wake_fd_ = -1;
    std::thread thread_;
};

// Whether a core dump is wanted when a signal whose default action dumps
// core ends the process.
enum class CoreDump { AsTheSystemSays, None };

// Ends the process by `signal` with the signal's default action, from any
// thread whose other signals may stay blocked; does not return.
[[noreturn]] void end_by_signal(int signal, CoreDump core_dump = CoreDump::AsTheSystemSays);

}  // namespace vorlane
