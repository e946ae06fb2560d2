/*
 * Records each directory that holds a catalog inside the workspace, once, in the order first seen,
 * until the limit is reached.
 */
#include "server/catalog_places.h"

namespace vorlane {

void CatalogPlaces::remember(const std::filesystem::path& root, const std::vector<std::filesystem::path>& catalogs) {
    const std::filesystem::path workspace = root.lexically_normal();
    for (const std::filesystem::path& catalog : catalogs) {
        // Returns once full, so directories recorded earlier are never displaced.
        if (directories_.size() >= limit_) return;
        std::filesystem::path directory = normalize_components(catalog.lexically_normal()).parent_path();
        if (directory.empty() || !is_same_or_below(directory, workspace)) continue;
        if (seen_.insert(PathKey(directory)).second) directories_.push_back(std::move(directory));
    }
}

}  // namespace vorlane
