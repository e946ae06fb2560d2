#pragma once
// The TOML configuration sources: vorlane.toml (the whole document is one
// PartialConfig) and pyproject.toml (its [tool.vorlane] table is one).
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/config_problem.h"
#include "util/result.h"

namespace vorlane {

// A TOML source as read: its record or a failure, and what the reading left
// out. The problems name no file (the caller knows it): on a failure, the one
// problem that failed the document; otherwise every unknown key, every extra
// element of a record written as an array and every record or severity table
// written as a date-time (which sets nothing), by line. In pyproject.toml only
// what lies inside [tool.vorlane] is reported as left out, never another
// tool's keys; a failure is reported wherever it is.
template <typename Record>
struct TomlReading {
    Result<Record> record;
    std::vector<ConfigProblem> problems;
    // Of a document that was read: every string of the code lists, entry of
    // the severity table and string of `extra_keywords`, in reading order,
    // each with its line and dotted key path (no file).
    std::vector<ConfiguredName> names = {};
};

TomlReading<PartialConfig> read_vorlane_toml(std::string_view text);
TomlReading<PyprojectWrapper> read_pyproject_toml(std::string_view text);

// The root table of vorlane.toml as a PartialConfig. Unknown keys are
// skipped; a TOML error, a document nested deeper than kMaxTomlDepth
// (config/toml_nesting.h: it is refused unread, as one that cannot be parsed)
// or a known key whose value does not fit fails the whole document. The
// error text is for diagnosis only.
Result<PartialConfig> parse_config_file(std::string_view text);

// The pyproject.toml document, reduced to its `tool.vorlane` table. Same rules.
Result<PyprojectWrapper> parse_pyproject_file(std::string_view text);

}  // namespace vorlane
