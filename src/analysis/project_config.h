#pragma once
// The project's configuration as the commands and the server load it: what
// its files held that loading left out (see load_config_with_problems), and
// the names they give that can never take effect as meant: a diagnostic code
// that does not exist, a severity name the filter does not know, a keyword
// that no call can have. Telling about them changes nothing about what is
// loaded, reported or exited with.
#include <filesystem>
#include <vector>

#include "config/config.h"

namespace vorlane {

// The problems of the configured names, in their order: a code of a code
// list that is neither a diagnostic code nor "all"; "all" in an ignore list,
// where it ignores nothing (only select reads it); a code of the severity
// table that is no diagnostic code; a severity name the filter does not know
// (given to a known code); a keyword that cannot name a call, with the name
// it was probably meant to be when one can be told.
std::vector<ConfigProblem> configured_name_problems(const std::vector<ConfiguredName>& names);

// load_config_with_problems and the problems of its names, merged by file
// (babel.cfg, vorlane.toml, pyproject.toml) and, within a file, by line.
LoadedConfig load_project_config(const std::filesystem::path& root);

}  // namespace vorlane
