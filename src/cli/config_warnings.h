#pragma once
// The configuration as a command-line command loads it: what loading left out
// of the project's configuration files is told on stderr, one warning line
// each, before the command goes on with the same configuration it would have
// had without them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config.h"

namespace vorlane {

// "warning: FILE:LINE: ..." lines, each with its newline, in the problems' order.
std::string config_warning_lines(const std::vector<ConfigProblem>& problems);

// Loads the configuration at `root` and writes its warning lines to `err`.
Config load_command_config(const std::filesystem::path& root, std::FILE* err);

}  // namespace vorlane
