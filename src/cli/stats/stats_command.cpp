#include "cli/stats/stats_command.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/catalog_layout.h"
#include "catalog/catalog_index.h"
#include "catalog/discovery.h"
#include "catalog/loader.h"
#include "cli/catalog_search.h"
#include "cli/config_warnings.h"
#include "cli/pybabel/pybabel_command.h"
#include "cli/stats/stats.h"
#include "cli/write_text.h"
#include "concurrency/parallel_for.h"
#include "config/config.h"
#include "config/project_root.h"
#include "util/control_escape.h"
#include "util/file_kind.h"
#include "util/leave_unfreed.h"
#include "util/path_key.h"

namespace vorlane {

namespace {

// The ".po" files among `paths` that are read (laid out as catalogs), each
// counted once: only those can have failed to load.
std::size_t read_catalog_count(const std::vector<std::filesystem::path>& paths) {
    std::size_t count = 0;
    for (const std::filesystem::path& path : distinct_paths(paths)) {
        count += file_extension(path) == "po" && catalog_locale_domain(path) ? 1 : 0;
    }
    return count;
}

}  // namespace

int run_stats(const StatsArgs& args, std::FILE* out, std::FILE* err) {
    // The path only tells where the project is; one that does not exist tells nothing.
    if (!args.paths.empty()) {
        std::error_code error;
        if (std::filesystem::symlink_status(args.paths.front(), error).type() ==
            std::filesystem::file_type::not_found) {
            write_line(err, fmt::format("warning: {}: {}", escape_control_chars(args.paths.front().native()),
                                        std::strerror(ENOENT)));
        }
    }
    const std::filesystem::path start =
        command_start_path(args.paths.empty() ? std::nullopt : std::optional(args.paths.front()));
    const std::filesystem::path root = find_project_root(start).value_or(start);
    const Config config = load_command_config(root, err);
    const std::vector<std::filesystem::path> locale_dirs = resolve_locale_dirs(root, config);
    const std::vector<std::filesystem::path> catalog_paths = discover_catalogs(locale_dirs);

    // Files load in parallel; their entries and errors keep discovery order.
    std::vector<std::optional<LoadResult<std::vector<CatalogEntry>>>> loads(catalog_paths.size());
    parallel_for(catalog_paths.size(), [&](std::size_t i) {
        if (std::optional<LocaleDomain> locale_domain = catalog_locale_domain(catalog_paths[i])) {
            loads[i] = load_catalog_file(catalog_paths[i], locale_domain->locale, locale_domain->domain);
        }
    });
    std::vector<std::vector<CatalogEntry>> files;
    files.reserve(loads.size());
    std::string errors;
    for (auto& load : loads) {
        if (!load) continue;
        if (!*load) {
            errors += escape_control_chars("error: " + load->error().message()) + "\n";
            continue;
        }
        files.push_back(std::move(load->value()));
    }
    const std::vector<UnreadCatalogs> unread = unread_catalogs(catalog_paths, locale_dirs);
    for (const UnreadCatalogs& group : unread) errors += "warning: " + describe_unread_catalogs(group) + "\n";
    if (!errors.empty()) write_text(err, errors);
    CatalogIndex index = CatalogIndex::build_from_files(std::move(files));
    const auto report = [&] {
        if (index.locales.empty()) {
            const bool configured = !config.locale_dirs.empty();
            const std::string places = catalog_search_places(root, locale_dirs, configured);
            // Catalogs that are there but could not be loaded, or that are
            // not read (both named above), are not mended by setting
            // `locale_dirs`.
            const std::size_t read = read_catalog_count(catalog_paths);
            if (read > 0) {
                write_text(err, unloaded_catalogs_sentence(places, read, 0) + "\n");
            } else {
                const bool unread_found = !unread.empty();
                write_text(
                    err, fmt::format("no catalogs {}found in {}{}\n", unread_found ? "that vorlane reads " : "", places,
                                     configured || unread_found ? "" : fmt::format(". {}", kSetLocaleDirsAdvice)));
            }
            write_text(out, args.output_format == StatsFormat::Json ? std::string_view("[]\n") : kStatsTableHeader);
            return;
        }
        const std::map<std::string, LocaleStats> rows = compute_locale_stats(index, collect_stats_keys(index));
        write_text(out, args.output_format == StatsFormat::Json ? write_stats_json(rows) : write_stats_table(rows));
    };
    report();
    // The process ends right after the report: the index is left to the
    // exit instead of being taken apart entry by entry (a sixth of the run).
    leave_unfreed(std::move(index));
    return 0;
}

}  // namespace vorlane
