#pragma once
// Matches a command line against a command tree. The outcome is either the
// matched values or the end of the run: help or version text for standard
// output (exit code 0), or a usage error for standard error (exit code 2).
#include <string>
#include <variant>
#include <vector>

#include "cli/args/command_spec.h"
#include "cli/args/matches.h"

namespace vorlane::args {

inline constexpr int kUsageErrorExitCode = 2;

struct ParseExit {
    int exit_code = 0;
    std::string stdout_text;
    std::string stderr_text;
};

using ParseOutcome = std::variant<ArgMatches, ParseExit>;

// `argv` holds the process arguments as given (bytes, not necessarily UTF-8);
// the first names the program and is shown in usage lines, the rest are
// matched. Names are matched exactly: no abbreviations.
ParseOutcome parse_command_line(const CommandSpec& root, const std::vector<std::string>& argv);

}  // namespace vorlane::args
