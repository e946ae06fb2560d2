#pragma once
// Work that waits on the file system (workspace scans, catalog reads) done
// for a request. The one place that decides where such a job runs; the
// caller waits for its value. A job that throws counts as failed: none.
#include <exception>
#include <optional>
#include <utility>

#include "server/server.h"
#include "util/logging.h"

namespace vorlane {

template <typename Job>
auto run_blocking_job(const Server& server, Job&& job) -> std::optional<decltype(job())> {
    (void)server;  // request handlers already run on worker threads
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
