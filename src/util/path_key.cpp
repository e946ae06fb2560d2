#include "util/path_key.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace vorlane {

std::filesystem::path normalize_components(const std::filesystem::path& path) {
    std::filesystem::path out;
    for (const auto& part : path) {
        const auto& text = part.native();
        if (text.empty() || text == ".") continue;
        // A path of nothing but slashes comes as one such part; it is the
        // root, and must be spelled as the root for the key's hash.
        if (text.find_first_not_of('/') == std::string::npos) {
            out /= "/";
            continue;
        }
        out /= part;
    }
    return out;
}

namespace {

// The components of `path` below `directory`, both normalized; none when
// `path` is neither `directory` nor below it.
std::optional<std::vector<std::filesystem::path>> parts_below(const std::filesystem::path& path,
                                                              const std::filesystem::path& directory) {
    const std::filesystem::path normal_path = normalize_components(path);
    const std::filesystem::path normal_directory = normalize_components(directory);
    const auto [directory_end, below] =
        std::mismatch(normal_directory.begin(), normal_directory.end(), normal_path.begin(), normal_path.end());
    if (directory_end != normal_directory.end()) return std::nullopt;
    return std::vector<std::filesystem::path>(below, normal_path.end());
}

}  // namespace

bool is_same_or_below(const std::filesystem::path& path, const std::filesystem::path& directory) {
    return parts_below(path, directory).has_value();
}

std::optional<std::vector<std::filesystem::path>> components_within(const std::filesystem::path& path,
                                                                    const std::filesystem::path& directory) {
    std::optional<std::vector<std::filesystem::path>> parts = parts_below(path, directory);
    if (parts && std::find(parts->begin(), parts->end(), std::filesystem::path("..")) != parts->end()) {
        return std::nullopt;
    }
    return parts;
}

std::vector<std::filesystem::path> distinct_paths(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> distinct;
    distinct.reserve(paths.size());
    std::unordered_set<PathKey> seen;
    for (const auto& path : paths) {
        if (seen.insert(PathKey(path)).second) distinct.push_back(path);
    }
    return distinct;
}

}  // namespace vorlane
