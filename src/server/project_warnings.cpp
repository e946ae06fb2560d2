/*
 * Turns project-level problems into a WARN log line and a window/showMessage warning for the
 * client. The missing root, configuration problems, absent catalogs and unread catalogs are each
 * reported by their own function, and each returns early when there is nothing to say. Only
 * report_config_problems keeps state: it compares each load against shown_config_problems so that
 * an identical reload is summed up rather than repeated. Shown text carries the program-name
 * prefix, which the log line lacks.
 */
#include "server/project_warnings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <system_error>

#include "analysis/catalog_layout.h"
#include "util/control_escape.h"
#include "util/logging.h"

namespace vorlane {

namespace {

// In the LSP MessageType numbering, 2 means Warning.
constexpr int kMessageTypeWarning = 2;

// Callers add any prefix themselves; this only wraps the text in the showMessage params.
void show_warning(const Server& server, const std::string& message) {
    server.client.notify("window/showMessage", nlohmann::json{{"type", kMessageTypeWarning}, {"message", message}});
}

// Whether any file the scan found is read as a catalog or template.
bool reads_a_catalog(const WorkspaceCatalogScan& scan) {
    // A path counts only when catalog_locale_domain yields a value for it. A non-empty
    // catalog_paths can therefore still answer false, for example when every .po file sits outside
    // the catalog layout.
    return std::any_of(scan.catalog_paths.begin(), scan.catalog_paths.end(),
                       [](const std::filesystem::path& path) { return catalog_locale_domain(path).has_value(); });
}

}  // namespace

void report_missing_root(const Server& server, const std::filesystem::path* unusable) {
    std::string message =
        "the editor announced no workspace folder or root (as a local directory), so no configuration or catalog "
        "is loaded and gettext calls cannot be checked";
    // A non-null unusable replaces the generic text with one that names the path and says whether
    // it is missing or merely not a directory.
    if (unusable != nullptr) {
        std::error_code error;
        // The error_code overload keeps status from throwing. A failure other than not_found
        // (permission denied, say) gives a type that is not not_found, so the message says "is not
        // a directory".
        const bool exists = std::filesystem::status(*unusable, error).type() != std::filesystem::file_type::not_found;
        message = fmt::format(
            "the workspace root the editor announced, {}, {}, so no configuration or catalog is loaded and gettext "
            "calls cannot be checked",
            escape_control_chars(unusable->native()), exists ? "is not a directory" : "does not exist");
    }
    log_event(LogLevel::Warn, kServerLogTarget, message);
    show_warning(server, "vorlane: " + message);
}

void report_config_problems(const Server& server, const std::vector<ConfigProblem>& problems) {
    {
        // Logged under the lock: two loads that finish together log their
        // problems in the order they are stored, and the second of two equal
        // sets is never logged whole.
        auto shown = server.state->shown_config_problems.write();
        // Whole-vector equality, so order matters: the same problems in another order count as new
        // and are logged again.
        if (*shown == problems) {
            // A file saved again and again (with thousands of unknown keys,
            // say) must not repeat them all at each reload.
            if (!problems.empty()) {
                log_event(LogLevel::Warn, kServerLogTarget,
                          fmt::format("configuration: the same {} {} as at the last load (not logged again)",
                                      problems.size(), problems.size() == 1 ? "problem" : "problems"));
            }
            // Returning here skips the popup too, so a repeated set never shows a second message.
            return;
        }
        *shown = problems;
        for (const ConfigProblem& problem : problems) {
            log_event(LogLevel::Warn, kServerLogTarget, "configuration: " + describe_config_problem(problem));
        }
    }
    // Checked after the lock is released, because an empty set still had to be stored above.
    if (problems.empty()) return;
    std::string message = "vorlane configuration: " + describe_config_problem(problems.front());
    // With 3 problems the popup shows the first and adds " (2 more problems, see the log)"; with 2
    // it adds "1 more problem".
    if (problems.size() > 1) {
        message += fmt::format(" ({} more {}, see the log)", problems.size() - 1,
                               problems.size() == 2 ? "problem" : "problems");
    }
    show_warning(server, message);
}

void report_missing_catalogs(const Server& server, const std::filesystem::path& root, const WorkspaceCatalogScan& scan,
                             bool unknown_id_reported) {
    // Silent when some catalog is read, or when the scan counted no source files, since then no
    // gettext call lacks a catalog.
    if (reads_a_catalog(scan) || scan.source_files == 0) return;
    const std::string files =
        fmt::format("{} {} that {} gettext", scan.source_files, scan.source_files == 1 ? "source file" : "source files",
                    scan.source_files == 1 ? "uses" : "use");
    // The "that ... reads" clause appears only when catalog files were found but none is read,
    // which tells that case apart from finding none at all.
    const std::string message =
        fmt::format("no catalog (.po) or template (.pot) {}found anywhere under {}, so {}",
                    scan.catalog_paths.empty() ? "" : "that vorlane reads ", escape_control_chars(root.native()),
                    unknown_id_reported
                        ? fmt::format("until one is, every gettext call with a literal msgid in its {} is reported as "
                                      "msg/unknown-id",
                                      files)
                        : fmt::format("the gettext calls in its {} have nothing to be checked against", files));
    log_event(LogLevel::Warn, kServerLogTarget, message);
    show_warning(server, "vorlane: " + message);
}

void report_unread_catalogs(const Server& server, const WorkspaceCatalogScan& scan,
                            const std::vector<std::filesystem::path>& locale_dirs) {
    std::vector<UnreadCatalogs> unread = unread_catalogs(scan.catalog_paths, locale_dirs);
    // When some catalog is read, only groups inside the locale directories are kept; groups
    // elsewhere are reported only when nothing is read.
    if (reads_a_catalog(scan)) std::erase_if(unread, [](const UnreadCatalogs& group) { return !group.in_locale_dir; });
    if (unread.empty()) return;
    for (const UnreadCatalogs& group : unread) {
        // Each group gets a log line, but only the first is shown; 3 groups add " (2 more
        // directories, see the log)".
        log_event(LogLevel::Warn, kServerLogTarget, describe_unread_catalogs(group));
    }
    std::string message = "vorlane: " + describe_unread_catalogs(unread.front());
    if (unread.size() > 1) {
        message += fmt::format(" ({} more {}, see the log)", unread.size() - 1,
                               unread.size() == 2 ? "directory" : "directories");
    }
    show_warning(server, message);
}

}  // namespace vorlane
