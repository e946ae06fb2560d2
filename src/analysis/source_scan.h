#pragma once
// One scan of a workspace's source files (every Python source and template,
// read and extracted), which a caller may start ahead of the analysis that
// uses it. Whoever comes first runs it: a thread that starts it early (the
// server's blocking pool during the rebuild's quiet period), else the
// analysis itself. Only the thread that asks for the result waits for it.
#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "extract/workspace_scan.h"

namespace vorlane {

class WorkPool;

class SourceScan {
public:
    // Reads what `config` names below `root`; files are read and extracted on
    // `pool`'s threads (kept alive by the scan).
    SourceScan(std::filesystem::path root, const Config& config, std::shared_ptr<WorkPool> pool);

    // Whether the scan reads what one made with `root` and `config` would read.
    bool made_with(const std::filesystem::path& root, const Config& config) const;

    // Runs the scan unless it has begun already (then returns at once). A
    // failed scan finds no files and keeps why (failure()).
    void run();

    // The scanned files in walk order, running the scan here when no one has
    // started it, else waiting for it: call it from a thread that may wait
    // (not from a task of the pool the scan runs on).
    const std::vector<ScannedSource>& result();

    // Why the scan failed; none when it did not. Valid once result() returned.
    const std::optional<std::string>& failure() const { return failure_; }

private:
    std::filesystem::path root_;
    std::vector<std::string> extra_keywords_;
    std::vector<std::string> jinja_extensions_;
    std::shared_ptr<WorkPool> pool_;
    std::optional<std::string> failure_;  // written before the result is set
    std::atomic<bool> claimed_{false};
    std::promise<std::vector<ScannedSource>> promise_;
    std::shared_future<std::vector<ScannedSource>> result_;
};

}  // namespace vorlane
