#pragma once
// What the server tells the user about the project itself, besides
// diagnostics: no workspace root to serve, problems in its configuration
// files, and a workspace whose gettext calls have no catalog at all. Each is logged at WARN and shown
// once as a window/showMessage of type Warning.
#include <filesystem>
#include <vector>

#include "catalog/discovery.h"
#include "config/config_problem.h"
#include "server/server.h"

namespace vorlane {

// When the editor announced no workspace root the server can use: nothing is
// loaded, so every call would read as unknown with no hint why. The message
// names `unusable`, the root the editor announced, when it names no directory.
void report_missing_root(const Server& server, const std::filesystem::path* unusable = nullptr);

// After a configuration load: logs each problem and shows them in one
// message (the first in full, the count of the others), unless the problems
// are the ones the last load showed: those are neither shown nor logged
// again, only counted in one log line. A load without problems shows
// nothing, and makes the next load's problems new again.
void report_config_problems(const Server& server, const std::vector<ConfigProblem>& problems);

// After the first workspace scan: when it found no ".po" or ".pot" file
// that the server reads anywhere under `root` (none at all, or only ".po"
// files outside the catalog layout) while it counted source files, logs and
// shows that their gettext calls have nothing to be checked against: with
// `unknown_id_reported`, that each call with a literal msgid is reported as
// msg/unknown-id until a catalog is found.
void report_missing_catalogs(const Server& server, const std::filesystem::path& root, const WorkspaceCatalogScan& scan,
                             bool unknown_id_reported);

// After the first workspace scan: the ".po" files it found that are not read
// for their layout, counted by directory (analysis/catalog_layout.h). Those
// in `locale_dirs` are always told, since check and stats look there too;
// the others (test data, vendored files) only when the server reads no
// catalog or template at all. One log line per directory, one message
// naming the first and counting the others.
void report_unread_catalogs(const Server& server, const WorkspaceCatalogScan& scan,
                            const std::vector<std::filesystem::path>& locale_dirs);

}  // namespace vorlane
