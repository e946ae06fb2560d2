#include "util/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vorlane {

namespace {

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

ProcessStartError start_error(int error) { return ProcessStartError{error, std::strerror(error)}; }

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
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

// Reads both pipes until each reaches its end.
void drain(int out_fd, int err_fd, std::string* out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {out, &err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            if (sinks[i] != nullptr) sinks[i]->append(buffer, static_cast<std::size_t>(got));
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
    // exec: give the child the default dispositions and an empty mask.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    error = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    if (error == 0) error = posix_spawnattr_setsigmask(&setup.attributes, &empty_mask);
    if (error == 0) {
        error = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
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
    drain(out.read.get(), err.read.get(), spec.keep_stdout ? &exit.stdout_bytes : nullptr, exit.stderr_bytes);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return start_error(errno);
    }
    if (WIFEXITED(status)) exit.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
    return exit;
}

}  // namespace vorlane
