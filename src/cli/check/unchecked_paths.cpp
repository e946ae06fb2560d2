/*
 * Builds the warnings for given paths where nothing was checked. Each path is classed first by
 * what the outcome recorded (sources with calls, catalogs it loads), then by whether the source
 * walk from the root would reach a source there. Only paths outside the project or holding nothing
 * read get a line, in the order they were given.
 */
#include "cli/check/unchecked_paths.h"

#include <fmt/format.h>

#include <system_error>

#include "catalog/discovery.h"
#include "cli/check/check_paths.h"
#include "extract/workspace_scan.h"
#include "util/control_escape.h"
#include "util/file_kind.h"
#include "util/fs_walk.h"
#include "util/path_key.h"

namespace vorlane {

namespace {

// Read: something at or below the path was read; Outside: neither the path nor the root lies at or
// below the other; NothingRead: the check reaches the path but reads nothing there.
enum class Reach { Read, Outside, NothingRead };

// Whether the source walk from `root` enters every directory from `root`
// down to `directory` (it leaves out .git, venv and the like, `root` too).
bool walk_enters(const std::filesystem::path& root, const std::filesystem::path& directory) {
    std::filesystem::path current = normalize_components(root);
    if (skip_workspace_dir(current)) return false;
    const std::filesystem::path full = normalize_components(directory);
    auto part = full.begin();
    // Skips as many components as root has; callers pass a directory at or below root, so each
    // later component is checked as the walk would reach it.
    for (auto r = current.begin(); r != current.end(); ++r) ++part;
    for (; part != full.end(); ++part) {
        current /= *part;
        if (skip_workspace_dir(current)) return false;
    }
    return true;
}

bool is_source(const std::filesystem::path& file, const Config& config) {
    return source_kind(file_extension(file), config.jinja_extensions).has_value();
}

Reach reach_of(const std::filesystem::path& path, const std::filesystem::path& root, const Config& config,
               const CheckOutcome& outcome) {
    const bool below_root = is_same_or_below(path, root);
    // When the root lies below the given path, the check covered the root's tree, so the root is
    // searched instead: given / with root /p, the base is /p.
    if (!below_root && !is_same_or_below(root, path)) return Reach::Outside;
    const std::filesystem::path& base = below_root ? path : root;

    // What the check found: sources with calls, catalogs it loads.
    for (const std::filesystem::path& source : outcome.sources_with_calls) {
        if (is_same_or_below(source, base)) return Reach::Read;
    }
    for (const std::filesystem::path& catalog : outcome.catalog_paths) {
        // Catalog paths are canonicalised before comparison with the canonical base, and only
        // those catalog_locale_domain accepts count.
        if (catalog_locale_domain(catalog) && is_same_or_below(canonical_or_given(catalog), base)) return Reach::Read;
    }

    // Sources without calls are read too, where the walk goes.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(base, error);
    if (std::filesystem::is_regular_file(status)) {
        // A file given outside any project is the root, which the walk reads as it is.
        const bool walked = PathKey(base) == PathKey(root) || walk_enters(root, base.parent_path());
        return walked && is_source(base, config) ? Reach::Read : Reach::NothingRead;
    }
    // A missing path, or one whose status cannot be read, also ends as NothingRead.
    if (!std::filesystem::is_directory(status) || !walk_enters(root, base)) return Reach::NothingRead;
    bool found = false;
    // The walk uses the same directory filter as the workspace scan, so a source only counts where
    // the check would have walked.
    walk_files(base, keep_workspace_dir,
               [&](const std::filesystem::path& file) { found = found || is_source(file, config); });
    return found ? Reach::Read : Reach::NothingRead;
}

}  // namespace

std::string unchecked_path_warnings(const std::vector<std::filesystem::path>& given,
                                    const std::vector<std::filesystem::path>& resolved,
                                    const std::filesystem::path& root, const Config& config,
                                    const CheckOutcome& outcome) {
    std::string lines;
    // Both lists are read together index by index; extra entries in the longer list are ignored.
    for (std::size_t i = 0; i < given.size() && i < resolved.size(); ++i) {
        const Reach reach = reach_of(resolved[i], root, config, outcome);
        if (reach == Reach::Read) continue;
        const std::string shown = escape_control_chars(display_path(given[i]));
        if (reach == Reach::Outside) {
            lines += fmt::format("warning: {} is outside the project at {}; nothing was checked there\n", shown,
                                 escape_control_chars(display_path(root)));
            continue;
        }
        std::error_code error;
        // The wording depends on whether the resolved path is a directory; a failed query counts
        // as not one and gives "is".
        const bool directory = std::filesystem::is_directory(resolved[i], error);
        lines += fmt::format(
            "warning: {} {} no Python source, template or catalog that check reads; nothing was "
            "checked there\n",
            shown, directory ? "holds" : "is");
    }
    return lines;
}

}  // namespace vorlane
