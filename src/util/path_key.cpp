#include "util/path_key.h"

namespace vorlane {

std::filesystem::path normalize_components(const std::filesystem::path& path) {
    std::filesystem::path out;
    for (const auto& part : path) {
        const auto& text = part.native();
        if (text.empty() || text == ".") continue;
        out /= part;
    }
    return out;
}

}  // namespace vorlane
