#pragma once
// The headless analysis behind `vorlane check`: every catalog below the
// project's locale directories, every Python source and Jinja2 template below
// the root, the catalog, project and source rules through the configured
// filter, as one flat list of findings. Prints nothing; "# noqa" is not
// honoured here (it is an editor convenience).
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/catalog_layout.h"
#include "cli/check/finding.h"
#include "config/config.h"
#include "features/diagnostics/diagnostic.h"
#include "util/file_io.h"
#include "util/path_key.h"

namespace vorlane {

struct CheckOutcome {
    // Catalog findings (discovery order), then project findings, then source
    // findings (walk order); each file's in rule order.
    std::vector<Finding> findings;
    // "PATH: CAUSE" for every catalog that could not be loaded, in discovery
    // order, then "ROOT: source scan failed: CAUSE" when the scan failed.
    std::vector<std::string> catalog_errors;
    // The catalog index and the sources the findings came from (nothing
    // outside the check reads them): a command about to exit leaves them
    // unfreed with the rest of the outcome instead of freeing them piece by piece.
    std::shared_ptr<const void> analysis;
    // Only when asked for: every loaded catalog as the check read it (its
    // bytes and which file they came from), so that a fix computed from the
    // findings is applied to that text and no other.
    std::map<PathKey, FileRead> catalogs_as_read;
    // Where the catalogs were looked for, how many ".po" and ".pot" files
    // were found there, and how many gettext calls the sources hold: calls
    // without any catalog or template have nothing to be checked against.
    std::vector<std::filesystem::path> locale_dirs;
    std::size_t catalog_files = 0;
    std::size_t gettext_calls = 0;
    // Of those files: the templates, the ".po" files outside the catalog
    // layout (never read), by locale directory, and how many files loaded.
    std::size_t template_files = 0;
    std::vector<UnreadCatalogs> unread_catalogs;
    std::size_t loaded_catalog_files = 0;
    // What the check read, for telling which given paths it read nothing
    // under: the catalog files found (distinct, discovery order) and the
    // sources that hold calls (walk order).
    std::vector<std::filesystem::path> catalog_paths;
    std::vector<std::filesystem::path> sources_with_calls;
};

// `paths` restrict the findings when `restrict` is set (see keep_findings_under_paths).
CheckOutcome run_check(const std::filesystem::path& root, const Config& config, const DiagnosticsConfig& diagnostics,
                       const std::vector<std::filesystem::path>& paths, bool restrict,
                       bool keep_catalogs_as_read = false);

// A diagnostic with a text code as a finding at `path` (positions plus 1,
// severity 2 when absent); none for a diagnostic without a text code.
std::optional<Finding> finding_from_diagnostic(const Diagnostic& diagnostic, const SharedPath& path);

}  // namespace vorlane
