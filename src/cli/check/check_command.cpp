/*
 * Runs the check subcommand from start to finish. It rejects unknown diagnostic codes and
 * nonexistent paths with exit 2, loads the configuration from the project root found from the
 * first path, and runs the analysis. With --fix it applies fixes to the catalogs as the analysis
 * read them, then analyses again so the report shows only what remains. Warnings about unread or
 * unloadable catalogs go to err, then the sorted findings are streamed to out with an optional
 * summary. The exit status combines findings, catalog errors, --exit-zero and failed fix writes.
 */
#include "cli/check/check_command.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "analysis/catalog_layout.h"
#include "cli/check/check_core.h"
#include "cli/check/check_fix.h"
#include "cli/check/check_output.h"
#include "cli/check/check_paths.h"
#include "cli/check/report.h"
#include "cli/check/unchecked_paths.h"
#include "cli/config_warnings.h"
#include "cli/write_text.h"
#include "config/config.h"
#include "config/project_root.h"
#include "features/diagnostics/diagnostic.h"
#include "features/diagnostics/diagnostic_filter.h"
#include "util/leave_unfreed.h"
#include "util/memory.h"

namespace vorlane {

namespace {

// "all" is accepted beside the entries of DIAGNOSTIC_CODES; the comparison is exact, so a code in
// another case counts as unknown.
bool is_known_code(std::string_view code) {
    if (code == "all") return true;
    for (std::string_view known : DIAGNOSTIC_CODES) {
        if (known == code) return true;
    }
    return false;
}

// Paths on the command line that do not exist: a typo must not pass as clean.
bool report_missing_paths(const std::vector<std::filesystem::path>& paths, std::FILE* err) {
    bool missing = false;
    for (const std::filesystem::path& path : paths) {
        std::error_code error;
        // symlink_status does not follow links, so a dangling symlink counts as present; any other
        // error leaves the type as none, and the path is not reported here.
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
        if (status.type() == std::filesystem::file_type::not_found) {
            // The system's text for ENOENT is used, so the message reads like the platform's own
            // report of a missing file.
            write_line(err, fmt::format("error: {}: {}", display_path(path), std::strerror(ENOENT)));
            missing = true;
        }
    }
    return missing;
}

std::filesystem::path current_directory() {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    // If the working directory cannot be read, the relative path "." is used instead of failing
    // the command.
    return error ? std::filesystem::path(".") : cwd;
}

}  // namespace

std::optional<std::string> first_unknown_code(const std::vector<std::string>& select,
                                              const std::vector<std::string>& ignore) {
    // select is scanned before ignore, so when both hold an unknown code, the one from select is
    // reported.
    for (const auto* list : {&select, &ignore}) {
        for (const std::string& code : *list) {
            if (!is_known_code(code)) return code;
        }
    }
    return std::nullopt;
}

int check_command(const CheckArgs& args, std::FILE* out, std::FILE* err) {
    if (std::optional<std::string> unknown = first_unknown_code(args.select, args.ignore)) {
        std::string valid;
        for (std::string_view code : DIAGNOSTIC_CODES) {
            if (!valid.empty()) valid += ", ";
            valid += code;
        }
        write_line(err, fmt::format("error: unknown diagnostic code '{}'", *unknown));
        write_line(err, "valid codes: " + valid);
        return kCheckUsageError;
    }
    if (report_missing_paths(args.paths, err)) return kCheckUsageError;
    // Accepted, as in the configuration, but never a code: it drops nothing.
    if (std::find(args.ignore.begin(), args.ignore.end(), "all") != args.ignore.end()) {
        write_line(err, "warning: 'all' in --ignore ignores nothing: only --select reads it as every code");
    }
    use_own_mappings_for_large_blocks();

    const std::vector<std::filesystem::path> paths =
        args.paths.empty() ? std::vector<std::filesystem::path>{current_directory()} : resolve_check_paths(args.paths);
    const std::filesystem::path root = find_project_root(paths.front()).value_or(paths.front());
    const Config config = load_command_config(root, err);
    DiagnosticsConfig diagnostics = config.diagnostics;
    // A non-empty --select or --ignore replaces the configured list wholly; it does not add to it.
    if (!args.select.empty()) diagnostics.select = args.select;
    if (!args.ignore.empty()) diagnostics.ignore = args.ignore;
    // Restriction depends on whether paths were typed, not on the resolved list, so the implicit
    // current directory never filters findings.
    const bool restrict = !args.paths.empty();

    // With --fix, the catalogs as read are kept: a fix applies only to the text its findings came from.
    CheckOutcome outcome = run_check(root, config, diagnostics, paths, restrict, /*keep_catalogs_as_read=*/args.fix);
    bool writes_failed = false;
    if (args.fix && !outcome.findings.empty()) {
        writes_failed = !apply_fixes(outcome.findings, outcome.catalogs_as_read, err);
        // The second run rereads the catalogs as written, so the report and the status reflect
        // only what --fix left. It keeps no catalogs as read, because keep_catalogs_as_read takes
        // its default.
        outcome = run_check(root, config, diagnostics, paths, restrict);
    }
    if (restrict) write_text(err, unchecked_path_warnings(args.paths, paths, root, config, outcome));
    for (const std::string& error : outcome.catalog_errors) write_line(err, "error: " + error);
    for (const UnreadCatalogs& unread : outcome.unread_catalogs) {
        write_line(err, "warning: " + describe_unread_catalogs(unread));
    }
    // Warned only when the sources hold gettext calls and not one catalog file loaded.
    if (outcome.loaded_catalog_files == 0 && outcome.gettext_calls > 0) {
        const bool configured = !config.locale_dirs.empty();
        const bool unknown_id_reported = reports_code(diagnostics, "msg/unknown-id");
        // Only the files it tried to load can have failed to load: those
        // outside the layout were never read (and are named above).
        const std::size_t unread = unread_catalog_count(outcome.unread_catalogs);
        // Example: 5 files found, 2 of them outside the layout, gives 3 tried. Unread files are
        // all ".po", so tried minus template_files is the count of ".po" files that failed.
        const std::size_t tried = outcome.catalog_files - unread;
        if (tried == 0) {
            write_text(err, no_catalog_warning(root, outcome.locale_dirs, configured, unknown_id_reported, unread > 0));
        } else {
            write_text(err,
                       unloaded_catalog_warning(root, outcome.locale_dirs, configured, tried - outcome.template_files,
                                                outcome.template_files, unknown_id_reported));
        }
    }

    sort_findings(outcome.findings);
    const bool colour = colour_enabled_for_stdout(args.output_format);
    // Written piece by piece: the report of a large project is never held whole.
    write_check_report(outcome.findings, args.output_format, colour, root,
                       [out](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), out); });
    if (has_summary(args.output_format)) {
        write_text(out, summary_line(outcome.findings.size(), !outcome.catalog_errors.empty(), colour));
    }
    std::fflush(out);

    // --exit-zero clears findings and catalog errors, but a failed fix write is checked after it,
    // so it still gives 1.
    int status = outcome.findings.empty() && outcome.catalog_errors.empty() ? kCheckClean : kCheckFindings;
    if (args.exit_zero) status = kCheckClean;
    if (writes_failed) status = kCheckFindings;
    leave_unfreed(std::move(outcome));
    return status;
}

}  // namespace vorlane
