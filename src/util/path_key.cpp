#include "util/path_key.h"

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
