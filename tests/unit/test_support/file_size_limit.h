#pragma once
// The process's file size limit (RLIMIT_FSIZE) lowered for as long as a
// ScopedFileSizeLimit lives, and SIGXFSZ ignored meanwhile, so that a write
// past the limit fails (EFBIG) as a write to a full disk does, instead of
// ending the process. For tests of what a failed write leads to; the child
// processes started meanwhile inherit both.
#include <signal.h>
#include <sys/resource.h>

namespace vorlane {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        saved_action_ = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, saved_action_);
    }

private:
    rlimit saved_{};
    sighandler_t saved_action_ = SIG_DFL;
};

}  // namespace vorlane
