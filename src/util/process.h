#pragma once
// Child processes: started from an argument vector (never through a shell),
// with standard input read from /dev/null, standard output and standard error
// captured through close-on-exec pipes that are drained while the child runs
// (a child that writes more than a pipe holds never blocks), and waited for.
// The child inherits no other descriptor of ours that is close-on-exec, but
// for the one a caller hands it on purpose.
//
// The child leads a process group of its own, so that it and the processes it
// starts can be stopped together (ProcessSpec::stop), and a terminal's
// Ctrl-C reaches only us: we decide how the child ends.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "util/stop_request.h"

namespace vorlane {

struct ProcessSpec {
    // A name without a slash is looked up on PATH; a path is used as given.
    std::filesystem::path program;
    std::vector<std::string> arguments;  // without the program name
    std::optional<std::filesystem::path> working_directory;
    bool keep_stdout = false;  // when false, the child's standard output is read and dropped
    // A close-on-exec descriptor of ours (above 2) that the child gets open,
    // at the same number, with the same open file description: a lock on it
    // is then held by the child as well (util/directory_lock.h). Ours stays
    // close-on-exec, so children started by other threads meanwhile do not get it.
    std::optional<int> inherited_descriptor;
    // When asked (from another thread), the child is stopped: its process
    // group gets SIGTERM; once the child has ended and nothing holds its
    // output any more, or `stop_grace` has passed, the group gets SIGKILL (so
    // nothing of it outlives the run), and the child is reaped. Asked before
    // the start, nothing is started.
    const StopRequest* stop = nullptr;
    std::chrono::milliseconds stop_grace{3000};
};

// The child could not be started; `error` is the errno of the failure.
struct ProcessStartError {
    int error = 0;
    std::string message;
};

struct ProcessExit {
    // Set when the child ended by itself.
    std::optional<int> exit_status;
    // Set when a signal ended the child.
    std::optional<int> signal;
    std::string stdout_bytes;  // empty unless ProcessSpec::keep_stdout
    std::string stderr_bytes;
    // The child was stopped through ProcessSpec::stop (it may still have
    // ended by itself meanwhile).
    bool stopped = false;
};

using ProcessOutcome = std::variant<ProcessStartError, ProcessExit>;

// Starts the child and blocks until it ends. An argument, program or working
// directory holding a NUL byte is refused (EINVAL) without starting anything;
// a stop asked for before the start is ECANCELED. Arguments and paths are
// handed over as the bytes they are.
ProcessOutcome run_process(const ProcessSpec& spec);

}  // namespace vorlane
