/*
 * Turns the problems met while loading the project's configuration into "warning: " lines on a
 * stream, then hands back the configuration that loading produced.
 */
#include "cli/config_warnings.h"

#include <utility>

#include "analysis/project_config.h"
#include "cli/write_text.h"

namespace vorlane {

std::string config_warning_lines(const std::vector<ConfigProblem>& problems) {
    std::string lines;
    for (const ConfigProblem& problem : problems) lines += "warning: " + describe_config_problem(problem) + "\n";
    return lines;
}

Config load_command_config(const std::filesystem::path& root, std::FILE* err) {
    LoadedConfig loaded = load_project_config(root);
    // Nothing is written when loading found no problems.
    if (!loaded.problems.empty()) write_text(err, config_warning_lines(loaded.problems));
    return std::move(loaded.config);
}

}  // namespace vorlane
