/*
 * Runs the preload's loads once on the pool and publishes the index and failures through a promise
 * that `take` waits on. `run` claims the work with an atomic exchange, so whichever of an early
 * starter and `take` arrives first does the loads. The other returns at once, and `take` then
 * blocks on the future. An exception or an abandon publishes an empty result.
 */
#include "analysis/catalog_preload.h"

#include <exception>
#include <utility>

#include "concurrency/work_pool.h"
#include "util/logging.h"

namespace vorlane {

CatalogPreload::CatalogPreload(std::vector<std::filesystem::path> paths, CatalogTextLookup editor_text,
                               std::shared_ptr<WorkPool> pool)
    : paths_(std::move(paths)),
      editor_text_(std::move(editor_text)),
      pool_(std::move(pool)),
      result_(promise_.get_future()) {}

void CatalogPreload::run() {
    // `exchange` returns the previous value, so only the first caller goes on; every later call
    // returns without touching the promise.
    if (claimed_.exchange(true)) return;
    std::optional<PreloadedCatalogs> preloaded;
    try {
        std::vector<CatalogLoad> loads(paths_.size());
        pool_->for_each(paths_.size(), [&](std::size_t i) {
            // Abandoning skips only loads not yet begun; those already running finish, and their
            // results are dropped below.
            if (!abandoned_.load()) loads[i] = load_one_catalog(paths_[i], editor_text_, /*keep_as_read=*/false);
        });
        if (!abandoned_.load()) {
            PreloadedCatalogs catalogs;
            CatalogIndexBuilder builder;
            for (std::size_t i = 0; i < loads.size(); ++i) {
                CatalogLoad& load = loads[i];
                if (load.failure) catalogs.failures.push_back(CatalogLoadFailure{i, std::move(*load.failure)});
                if (load.loaded && *load.loaded) builder.add_file(std::move(load.loaded->value()));
            }
            // Frees what is left of the loads (failures and entries were moved out) before the
            // index is finished.
            loads.clear();
            catalogs.entry_count = builder.entry_count();
            catalogs.index = std::move(builder).finish(pool_.get());
            preloaded = std::move(catalogs);
        }
    } catch (const std::exception& error) {
        // The analysis loads them again itself.
        log_event(LogLevel::Debug, "vorlane::analysis", std::string("catalog preload failed: ") + error.what());
        preloaded.reset();
    } catch (...) {
        log_event(LogLevel::Debug, "vorlane::analysis", "catalog preload failed");
        preloaded.reset();
    }
    // Reached on every path of the claiming call, so a `take` waiting on the future is always
    // released.
    promise_.set_value(std::move(preloaded));
}

std::optional<PreloadedCatalogs> CatalogPreload::take() {
    run();
    return result_.get();
}

}  // namespace vorlane
