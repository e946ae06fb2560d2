#pragma once
// The paths `check` was given, and the restriction of findings to them.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/check/finding.h"

namespace vorlane {

// Each path in canonical absolute form (links resolved); a path that cannot
// be canonicalised is kept as given. Order and count unchanged.
std::vector<std::filesystem::path> resolve_check_paths(const std::vector<std::filesystem::path>& paths);

// Whether the finding's path (canonicalised when possible) lies at or below
// one of `paths`, comparing whole components: /p/src holds /p/src/a.py but
// not /p/src2/a.py.
bool keep_findings_under_paths(const Finding& finding, const std::vector<std::filesystem::path>& paths);

// A path as the command's error messages show it: its bytes, each invalid
// UTF-8 sequence replaced.
std::string display_path(const std::filesystem::path& path);

// The path in canonical absolute form (links resolved), or as given when it
// cannot be canonicalised.
std::filesystem::path canonical_or_given(const std::filesystem::path& path);

}  // namespace vorlane
