#pragma once
// The `stats` command: per-locale coverage of the project's catalogs.
#include <cstdio>

#include "cli/command_line.h"

namespace vorlane {

// Writes the table or the JSON rows to `out`; catalogs that do not load are
// reported on `err` ("error: PATH: CAUSE") and left out of the counts, and so
// are the ".po" files outside the catalog layout (a warning line per locale
// directory). When no locale was loaded, one more line on `err` says where
// catalogs were looked for: "no catalogs found in ..." when there was none,
// else that none of those found could be loaded. A first path that does not
// exist is named on `err` too. Always 0.
int run_stats(const StatsArgs& args, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace vorlane
