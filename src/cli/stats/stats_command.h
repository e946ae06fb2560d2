#pragma once
// The `stats` command: per-locale coverage of the project's catalogs.
#include <cstdio>

#include "cli/command_line.h"

namespace vorlane {

// Writes the table or the JSON rows to `out`; catalogs that do not load are
// reported on `err` ("error: PATH: CAUSE") and left out of the counts, and
// when no locale was loaded, "no catalogs found in ..." goes to `err`, saying
// where they were looked for. Always 0.
int run_stats(const StatsArgs& args, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace vorlane
