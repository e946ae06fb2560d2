#include "util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "util/unique_fd.h"

extern char** environ;

namespace vorlane {

namespace {

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

ProcessStartError start_error(int error) { return ProcessStartError{error, std::strerror(error)}; }

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

int make_pipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return 0;
}

// The spawn's file actions and attributes, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    bool has_actions = false;
    bool has_attributes = false;
    ~SpawnSetup() {
        if (has_actions) posix_spawn_file_actions_destroy(&actions);
        if (has_attributes) posix_spawnattr_destroy(&attributes);
    }
};

// Whether the child has ended, without reaping it: while it is unreaped its
// pid, and so its process group's id, cannot be given to another process.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    info.si_pid = 0;
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) return true;  // nothing to wait for: gone already
    }
    return info.si_pid != 0;
}

// A descriptor that becomes readable when the child ends; -1 on kernels
// without pidfd_open (the waits below then poll in short steps).
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// How far a stop has gone.
enum class Stopping { No, Terminated, Killed };

// Reads both pipes until each reaches its end and the child has ended, and
// stops the child when asked: SIGTERM to its group, SIGKILL once the grace
// has passed. A killed child is not waited for beyond its end: whatever
// outside its group still holds the pipes is not ours to wait for.
Stopping drain(pid_t pid, int out_fd, int err_fd, std::string* out, std::string& err, const ProcessSpec& spec) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kStep = std::chrono::milliseconds(20);
    UniqueFd pidfd(open_pidfd(pid));
    int pipes[2] = {out_fd, err_fd};
    std::string* sinks[2] = {out, &err};
    Stopping stopping = Stopping::No;
    Clock::time_point deadline{};
    bool ended = false;
    char buffer[65536];
    for (;;) {
        // Cheap, and the only way to tell without a pidfd.
        if (!ended && (pidfd.get() < 0 || stopping != Stopping::No)) ended = has_ended(pid);
        const bool pipes_open = pipes[0] >= 0 || pipes[1] >= 0;
        if (ended && (!pipes_open || stopping == Stopping::Killed)) return stopping;

        const int stop_fd = spec.stop != nullptr && stopping == Stopping::No ? spec.stop->fd() : -1;
        pollfd fds[4] = {
            {pipes[0], POLLIN, 0}, {pipes[1], POLLIN, 0}, {ended ? -1 : pidfd.get(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
        int timeout = -1;
        // Steps where nothing would wake the wait: no pidfd, or a stop seen
        // only through its flag.
        if ((!ended && pidfd.get() < 0 && (!pipes_open || stopping != Stopping::No)) ||
            (spec.stop != nullptr && stopping == Stopping::No && stop_fd < 0)) {
            timeout = static_cast<int>(kStep.count());
        }
        if (stopping == Stopping::Terminated) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            timeout = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, kStep.count()));
        }
        const int ready = ::poll(fds, 4, timeout);
        if (ready < 0 && errno != EINTR) return stopping;

        if (ready > 0) {
            for (int i = 0; i < 2; ++i) {
                if (pipes[i] < 0 || fds[i].revents == 0) continue;
                ssize_t got = ::read(pipes[i], buffer, sizeof buffer);
                if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (got <= 0) {
                    pipes[i] = -1;
                    continue;
                }
                if (sinks[i] != nullptr) sinks[i]->append(buffer, static_cast<std::size_t>(got));
            }
            if (fds[2].revents != 0) ended = true;
        }
        if (stopping == Stopping::No && spec.stop != nullptr && spec.stop->requested()) {
            ::kill(-pid, SIGTERM);
            stopping = Stopping::Terminated;
            deadline = Clock::now() + spec.stop_grace;
        }
        if (stopping == Stopping::Terminated &&
            ((ended && !(pipes[0] >= 0 || pipes[1] >= 0)) || Clock::now() >= deadline)) {
            // The group's id is still the unreaped child's: nobody else's.
            ::kill(-pid, SIGKILL);
            stopping = Stopping::Killed;
        }
    }
}

}  // namespace

ProcessOutcome run_process(const ProcessSpec& spec) {
    if (holds_nul(spec.program.native())) return start_error(EINVAL);
    for (const std::string& argument : spec.arguments) {
        if (holds_nul(argument)) return start_error(EINVAL);
    }
    if (spec.working_directory && holds_nul(spec.working_directory->native())) return start_error(EINVAL);
    if (spec.stop != nullptr && spec.stop->requested()) return start_error(ECANCELED);

    Pipe out;
    Pipe err;
    if (int error = make_pipe(out)) return start_error(error);
    if (int error = make_pipe(err)) return start_error(error);

    SpawnSetup setup;
    if (int error = posix_spawn_file_actions_init(&setup.actions)) return start_error(error);
    setup.has_actions = true;
    if (int error = posix_spawnattr_init(&setup.attributes)) return start_error(error);
    setup.has_attributes = true;

    // The pipes are close-on-exec; only the dup2 copies reach the child.
    int error = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), 1);
    if (error == 0) error = posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), 2);
    // Duplicating a descriptor onto itself clears close-on-exec in the child
    // only (glibc does so; a test of run_process checks it).
    if (error == 0 && spec.inherited_descriptor) {
        error = *spec.inherited_descriptor > 2
                    ? posix_spawn_file_actions_adddup2(&setup.actions, *spec.inherited_descriptor,
                                                       *spec.inherited_descriptor)
                    : EBADF;
    }
    if (error == 0 && spec.working_directory) {
        error = posix_spawn_file_actions_addchdir_np(&setup.actions, spec.working_directory->c_str());
    }
    if (error != 0) return start_error(error);

    // The server ignores SIGPIPE, and an ignored signal stays ignored across
    // exec: give the child the default dispositions and an empty mask (the
    // termination signals are blocked in every thread of ours).
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    error = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    if (error == 0) error = posix_spawnattr_setsigmask(&setup.attributes, &empty_mask);
    if (error == 0) {
        error = posix_spawnattr_setpgroup(&setup.attributes, 0);  // a group of its own, led by the child
    }
    if (error == 0) {
        error = posix_spawnattr_setflags(&setup.attributes,
                                         POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    }
    if (error != 0) return start_error(error);

    std::vector<char*> argv;
    std::string program = spec.program.native();
    argv.push_back(program.data());
    std::vector<std::string> arguments = spec.arguments;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    error = posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0) return start_error(error);
    out.write.reset();
    err.write.reset();

    ProcessExit exit;
    const Stopping stopping = drain(pid, out.read.get(), err.read.get(),
                                    spec.keep_stdout ? &exit.stdout_bytes : nullptr, exit.stderr_bytes, spec);
    exit.stopped = stopping != Stopping::No;
    // Stopped, and the child ended before its group got SIGKILL: what is left
    // of the group gets it now, while the unreaped child still holds its id.
    if (stopping == Stopping::Terminated) ::kill(-pid, SIGKILL);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return start_error(errno);
    }
    if (WIFEXITED(status)) exit.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
    return exit;
}

}  // namespace vorlane
