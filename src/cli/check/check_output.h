#pragma once
// What `check` does with its findings before and after writing the report:
// the report order, the colour decision, the summary line and the warning
// about calls that have no catalog to be checked against.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/check/finding.h"
#include "cli/command_line.h"

namespace vorlane {

// Stable sort by path (component by component, bytes), then line, then column.
void sort_findings(std::vector<Finding>& findings);

// Colour is on when NO_COLOR is unset (or not valid UTF-8), standard output is
// a terminal and the format is one of the human formats. `no_color` is the
// variable's value when set.
bool colour_enabled(const std::optional<std::string>& no_color, bool stdout_is_terminal, OutputFormat format);

// The same, read from the process environment and standard output.
bool colour_enabled_for_stdout(OutputFormat format);

// Whether the format is followed by a summary line.
bool has_summary(OutputFormat format);

// "Found N error(s)." or "All checks passed!", painted, with a newline. A run
// in which a catalog could not be loaded has failed: without findings it gets
// no line at all rather than one saying it passed.
std::string summary_line(std::size_t findings, bool catalogs_failed, bool colour);

// The "warning: " line (with its newline) for a project whose gettext calls
// found no catalog and no template in `locale_dirs` (the directories searched
// below `root`, `configured` when they come from the configuration): where it
// looked, what that means for the calls (with `unknown_id_reported`, each
// call with a literal msgid is reported as msg/unknown-id), and, unless the
// directories were configured, that `locale_dirs` sets them. With
// `unread_found`, ".po" files were found there outside the layout catalogs
// are read in (the lines before it name them): it says that none found is
// one vorlane reads, and gives no advice, since `locale_dirs` does not mend
// the layout.
std::string no_catalog_warning(const std::filesystem::path& root, const std::vector<std::filesystem::path>& locale_dirs,
                               bool configured, bool unknown_id_reported, bool unread_found = false);

// The same for a project whose calls have no catalog to be checked against
// because none of the `catalogs` and `templates` found in `locale_dirs` and
// read could be loaded (the lines before it say why; files outside the
// layout are not read, so they are not among them): no advice, since setting
// `locale_dirs` does not mend them.
std::string unloaded_catalog_warning(const std::filesystem::path& root,
                                     const std::vector<std::filesystem::path>& locale_dirs, bool configured,
                                     std::size_t catalogs, std::size_t templates, bool unknown_id_reported);

}  // namespace vorlane
