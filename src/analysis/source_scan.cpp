/*
 * Runs one workspace scan at most once and shares its outcome with every caller. run claims the
 * scan through an atomic flag and fulfils the promise. result calls run, so the first caller does
 * the work and later callers block on the shared future until it is set. A thrown error becomes an
 * empty list plus a stored reason.
 */
#include "analysis/source_scan.h"

#include <exception>
#include <utility>

#include "concurrency/work_pool.h"
#include "extract/keywords.h"
#include "util/logging.h"

namespace vorlane {

// promise_ is declared before result_, so it already exists when result_ takes its shared future
// from it.
SourceScan::SourceScan(std::filesystem::path root, const Config& config, std::shared_ptr<WorkPool> pool)
    : root_(std::move(root)),
      extra_keywords_(config.extra_keywords),
      jinja_extensions_(config.jinja_extensions),
      pool_(std::move(pool)),
      result_(promise_.get_future().share()) {}

bool SourceScan::made_with(const std::filesystem::path& root, const Config& config) const {
    return root == root_ && config.extra_keywords == extra_keywords_ && config.jinja_extensions == jinja_extensions_;
}

void SourceScan::run() {
    // exchange returns the old value, so only the first caller gets false back and runs the scan.
    if (claimed_.exchange(true)) return;
    std::vector<ScannedSource> sources;
    try {
        const KeywordMap keywords = build_keyword_map(extra_keywords_);
        sources = scan_workspace(root_, jinja_extensions_, keywords, {}, false, pool_.get());
    } catch (const std::exception& error) {
        failure_ = error.what();
        log_event(LogLevel::Debug, "vorlane::analysis", "workspace source scan failed: " + *failure_);
        sources.clear();
    } catch (...) {
        // Whoever waits for the result must not wait forever.
        failure_ = "unknown error";
        log_event(LogLevel::Debug, "vorlane::analysis", "workspace source scan failed");
        sources.clear();
    }
    promise_.set_value(std::move(sources));
}

const std::vector<ScannedSource>& SourceScan::result() {
    run();
    return result_.get();
}

}  // namespace vorlane
