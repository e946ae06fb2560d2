#pragma once
// Work that waits on the file system (workspace scans, catalog reads) done
// for a request: the one place that decides where such a job runs. It runs
// on the calling thread, which must not be one that answers quick requests:
// the requests that call this (references, rename) belong to the blocking
// side of the executor, and a handler never waits for another task. A job
// that throws counts as failed: none.
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "util/logging.h"

namespace vorlane {

template <typename Job>
auto run_blocking_job(Job&& job) -> std::optional<decltype(job())> {
    try {
        return std::forward<Job>(job)();
    } catch (const std::exception& error) {
        log_event(LogLevel::Error, kServerLogTarget, std::string("blocking job failed: ") + error.what());
    } catch (...) {
        log_event(LogLevel::Error, kServerLogTarget, "blocking job failed");
    }
    return std::nullopt;
}

}  // namespace vorlane
