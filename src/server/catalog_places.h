#pragma once
// The directories that held a catalog at some time of the session, so that
// the own watcher can follow the way back to each once it is gone (a
// translations folder removed and checked out again, a branch without it and
// back). Directories, not catalogs: a locale's catalogs share one, and a
// folder gone with many of them below is followed through one watch on the
// nearest folder still there (server/catalog_watch_plan.h).
//
// Bounded: the first kCatalogPlacesLimit directories are kept, so those the
// start-up found (the project's own) are never pushed out by folders that
// come and go later (fixtures a test run writes and deletes, say); a
// directory beyond the limit is still watched while it holds catalogs, only
// not followed after it is gone.
#include <cstddef>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "util/path_key.h"

namespace vorlane {

inline constexpr std::size_t kCatalogPlacesLimit = 4096;

class CatalogPlaces {
public:
    explicit CatalogPlaces(std::size_t limit = kCatalogPlacesLimit) : limit_(limit) {}

    // Remembers the directory of each of `catalogs` that lies in `root`
    // (compared by spelling, ".." resolved), each once, while the limit
    // allows.
    void remember(const std::filesystem::path& root, const std::vector<std::filesystem::path>& catalogs);

    // In the order they were first remembered, each spelled without empty
    // and "." components.
    const std::vector<std::filesystem::path>& directories() const { return directories_; }

private:
    std::size_t limit_;
    std::vector<std::filesystem::path> directories_;
    std::unordered_set<PathKey> seen_;
};

}  // namespace vorlane
