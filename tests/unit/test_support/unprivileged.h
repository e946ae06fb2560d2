#pragma once
// Runs a check in a child process that is not root, so permission checks
// apply even when the test suite runs as root (as CI does).
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vorlane {

// Returns true when the child ran `check` without root rights and it returned
// true. As root the child switches to the conventional "nobody" ids first.
inline bool run_unprivileged(const std::function<bool()>& check) {
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vorlane
