/*
 * Copies the listed paths and the recorded failures, then indexes the open catalog snapshots by
 * path key. The listed paths are walked in order, and the first that cannot be loaded is returned.
 * For an open catalog, its snapshot's own load result decides, whatever the record says.
 */
#include "server/unloadable_catalogs.h"

#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "catalog/discovery.h"
#include "server/catalog_paths.h"
#include "server/open_documents.h"
#include "util/path_key.h"

namespace vorlane {

std::optional<CatalogLoadError> first_unloadable_catalog(const ServerState& state) {
    const std::vector<std::filesystem::path> listed = distinct_catalog_paths(*state.catalog_files.read());
    // A copy, so the lock is released before the loop.
    const std::map<PathKey, CatalogLoadError> recorded = *state.unloadable_catalogs.read();
    std::unordered_map<PathKey, std::shared_ptr<const DocumentSnapshot>> open_catalogs;
    for (std::shared_ptr<const DocumentSnapshot>& snapshot : open_snapshots(state)) {
        if (snapshot->is_catalog() && snapshot->path_key()) {
            // Snapshots without a path key can match no listed path; for a duplicate key the first
            // snapshot is kept.
            open_catalogs.emplace(*snapshot->path_key(), std::move(snapshot));
        }
    }
    for (const std::filesystem::path& path : listed) {
        if (!catalog_locale_domain(path)) continue;
        const PathKey key(path);
        if (auto open = open_catalogs.find(key); open != open_catalogs.end()) {
            if (const std::optional<CatalogLoadError>& error = open->second->load_error()) return *error;
            continue;
        }
        if (auto failed = recorded.find(key); failed != recorded.end()) return failed->second;
    }
    return std::nullopt;
}

}  // namespace vorlane
