#include "server/catalog_paths.h"

#include <algorithm>
#include <unordered_set>

#include "util/path_key.h"

namespace vorlane {

bool add_catalog_path(std::vector<std::filesystem::path>& files, const std::filesystem::path& path) {
    const PathKey key(path);
    if (std::any_of(files.begin(), files.end(), [&](const auto& listed) { return PathKey(listed) == key; })) {
        return false;
    }
    files.push_back(path);
    return true;
}

bool remove_catalog_path(std::vector<std::filesystem::path>& files, const std::filesystem::path& path) {
    const PathKey key(path);
    const auto removed = std::erase_if(files, [&](const auto& listed) { return PathKey(listed) == key; });
    return removed > 0;
}

void add_directories_holding(const std::vector<std::filesystem::path>& files, std::unordered_set<PathKey>& out) {
    for (const std::filesystem::path& file : files) {
        std::filesystem::path at = normalize_components(file).parent_path();
        // A directory met before had its own parents added then.
        while (!at.empty() && out.insert(PathKey(at)).second && at != at.parent_path()) at = at.parent_path();
    }
}

bool remove_catalog_paths_below(std::vector<std::filesystem::path>& files, const std::filesystem::path& directory) {
    const auto removed = std::erase_if(files, [&](const auto& listed) {
        return is_same_or_below(listed, directory) && PathKey(listed) != PathKey(directory);
    });
    return removed > 0;
}

std::vector<std::filesystem::path> distinct_catalog_paths(const std::vector<std::filesystem::path>& files) {
    std::vector<std::filesystem::path> distinct;
    std::unordered_set<PathKey> seen;
    for (const auto& path : files) {
        if (seen.insert(PathKey(path)).second) distinct.push_back(path);
    }
    return distinct;
}

}  // namespace vorlane
