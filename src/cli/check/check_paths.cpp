/*
 * Canonicalises the paths given to `check` and the paths of findings, falling back to a path as
 * given when canonicalisation fails. A finding is then kept when its path lies at or below one of
 * the resolved paths.
 */
#include "cli/check/check_paths.h"

#include <system_error>

#include "util/path_key.h"
#include "util/utf8.h"

namespace vorlane {

std::filesystem::path canonical_or_given(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    // On any error, such as a path that does not exist, the path comes back unchanged rather than
    // empty, so it can still be compared and shown.
    return error ? path : canonical;
}

std::vector<std::filesystem::path> resolve_check_paths(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> resolved;
    resolved.reserve(paths.size());
    for (const auto& path : paths) resolved.push_back(canonical_or_given(path));
    return resolved;
}

bool keep_findings_under_paths(const Finding& finding, const std::vector<std::filesystem::path>& paths) {
    const std::filesystem::path path = canonical_or_given(finding.path);
    for (const auto& prefix : paths) {
        if (is_same_or_below(path, prefix)) return true;
    }
    return false;
}

std::string display_path(const std::filesystem::path& path) { return to_valid_utf8(path.native()); }

}  // namespace vorlane
