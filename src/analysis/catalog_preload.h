#pragma once
// The catalogs of an analysis, loaded and indexed ahead of it: the server's
// rebuild starts this at the first fire of its quiet period, beside the
// source scan, so that when the period ends only the rules are left. Whoever
// comes first runs it (a thread that starts it early, else the one that asks
// for the result); only the thread that asks for the result waits.
//
// The loads read the files (and open catalogs' editor texts) as they are
// when they run: the caller uses the result only when nothing changed since
// it began, and abandons it otherwise.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/catalog_load.h"
#include "catalog/catalog_index.h"
#include "catalog/loader.h"

namespace vorlane {

class WorkPool;

struct PreloadedCatalogs {
    CatalogIndex index;
    std::size_t entry_count = 0;
    // Every catalog that cannot be loaded (CatalogLoad::failure), in list order.
    std::vector<CatalogLoadFailure> failures;
};

class CatalogPreload {
public:
    // Loads `paths` (distinct; paths outside the catalog layout are skipped)
    // on `pool`'s threads, kept alive by the preload.
    CatalogPreload(std::vector<std::filesystem::path> paths, CatalogTextLookup editor_text,
                   std::shared_ptr<WorkPool> pool);

    const std::vector<std::filesystem::path>& paths() const { return paths_; }

    // Loads and indexes unless it has begun already (then returns at once).
    void run();

    // The loads not begun yet are skipped, and the result is none.
    void abandon() { abandoned_.store(true); }

    // The catalogs, running the loads here when no one has started them,
    // else waiting for them; none when abandoned or failed. Once only; call
    // it from a thread that may wait (not from a task of the pool).
    std::optional<PreloadedCatalogs> take();

private:
    std::vector<std::filesystem::path> paths_;
    CatalogTextLookup editor_text_;
    std::shared_ptr<WorkPool> pool_;
    std::atomic<bool> claimed_{false};
    std::atomic<bool> abandoned_{false};
    std::promise<std::optional<PreloadedCatalogs>> promise_;
    std::future<std::optional<PreloadedCatalogs>> result_;
};

}  // namespace vorlane
