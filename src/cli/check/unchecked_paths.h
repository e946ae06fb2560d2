#pragma once
// The paths given to `check` under which it read nothing: a file that is no
// source or catalog it reads (notes.txt, a catalog outside the locale
// directories), a directory without one, or a path outside the project.
// Their findings restrict to nothing, so a clean report would say nothing
// about them; each gets a warning line instead.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/check/check_core.h"
#include "config/config.h"

namespace vorlane {

// One "warning: " line (with its newline) for each of `given` under which
// the check that gave `outcome` read nothing, in their order; `resolved` are
// the same paths as resolve_check_paths gives them. The given spelling is
// shown, its control characters escaped.
std::string unchecked_path_warnings(const std::vector<std::filesystem::path>& given,
                                    const std::vector<std::filesystem::path>& resolved,
                                    const std::filesystem::path& root, const Config& config,
                                    const CheckOutcome& outcome);

}  // namespace vorlane
