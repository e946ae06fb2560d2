#pragma once
// `vorlane check`: validate the codes, analyse the project, optionally fix
// catalogs and analyse again, then write the sorted report and a summary.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace vorlane {

inline constexpr int kCheckClean = 0;
inline constexpr int kCheckFindings = 1;
inline constexpr int kCheckUsageError = 2;

// The first element of `select`, then of `ignore`, that is neither "all" nor
// a known diagnostic code; none when all are valid.
std::optional<std::string> first_unknown_code(const std::vector<std::string>& select,
                                              const std::vector<std::string>& ignore);

// Runs the command, writing the report to `out` and errors to `err`; returns
// the exit code: 0 clean (or --exit-zero), 1 findings, an unloadable catalog,
// or a catalog --fix left alone (changed during the run, fixes refused, write
// failed), 2 an unknown code or a path that does not exist. Warnings that
// change neither: "all" in --ignore, given paths under which nothing was read
// (cli/check/unchecked_paths.h), ".po" files outside the catalog layout, and
// gettext calls without any catalog or template loaded to check them against.
int check_command(const CheckArgs& args, std::FILE* out, std::FILE* err);

inline int check_command(const CheckArgs& args) { return check_command(args, stdout, stderr); }

}  // namespace vorlane
