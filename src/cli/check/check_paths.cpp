#include "cli/check/check_paths.h"

#include <system_error>

#include "util/path_key.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

std::filesystem::path canonical_or_given(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical;
}

}  // namespace

std::vector<std::filesystem::path> resolve_check_paths(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> resolved;
    resolved.reserve(paths.size());
    for (const auto& path : paths) resolved.push_back(canonical_or_given(path));
    return resolved;
}

bool path_starts_with(const std::filesystem::path& path, const std::filesystem::path& prefix) {
    const std::filesystem::path full = normalize_components(path);
    const std::filesystem::path base = normalize_components(prefix);
    auto p = full.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (p == full.end() || p->native() != b->native()) return false;
    }
    return true;
}

bool keep_findings_under_paths(const Finding& finding, const std::vector<std::filesystem::path>& paths) {
    const std::filesystem::path path = canonical_or_given(finding.path);
    for (const auto& prefix : paths) {
        if (path_starts_with(path, prefix)) return true;
    }
    return false;
}

std::string display_path(const std::filesystem::path& path) { return to_valid_utf8(path.native()); }

}  // namespace vorlane
