#include "cli/pybabel/pybabel_command.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "analysis/catalog_layout.h"
#include "catalog/discovery.h"
#include "cli/config_warnings.h"
#include "config/config.h"
#include "config/project_root.h"
#include "extract/pybabel_keywords.h"
#include "util/control_escape.h"

namespace vorlane {

namespace {

void write_text(std::FILE* err, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), err);
    std::fflush(err);
}

// One warning line, before the compile starts, for the MO files it may empty
// of which no copy could be kept.
std::string uncopied_line(const std::vector<PybabelMoFileNote>& mo_files) {
    std::string named;
    for (const PybabelMoFileNote& mo : mo_files) {
        if (!named.empty()) named += ", ";
        named += fmt::format("{} ({})", escape_control_chars(mo.path.native()), escape_control_chars(mo.reason));
    }
    return fmt::format("warning: no copy could be kept of {}; should pybabel not finish, {} may be left cut off\n",
                       named, mo_files.size() == 1 ? "it" : "they");
}

// One warning line for each MO file a compile that did not finish may have
// left cut off.
std::string left_cut_off_lines(const std::vector<PybabelMoFileNote>& mo_files) {
    std::string lines;
    for (const PybabelMoFileNote& mo : mo_files) {
        lines += fmt::format("warning: {} may be cut off: {}; compile again\n", escape_control_chars(mo.path.native()),
                             escape_control_chars(mo.reason));
    }
    return lines;
}

}  // namespace

std::filesystem::path command_start_path(const std::optional<std::filesystem::path>& path) {
    std::error_code error;
    if (path) {
        std::filesystem::path canonical = std::filesystem::canonical(*path, error);
        return error ? *path : canonical;
    }
    std::filesystem::path cwd = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : cwd;
}

int run_pybabel_command(PybabelCommand command, const std::optional<std::filesystem::path>& path,
                        const std::optional<std::string>& locale, std::FILE* err, StopRequest* interrupt) {
    // pybabel runs in the project's directory: without one it never starts,
    // and what failed is the path, not pybabel.
    if (path) {
        std::error_code error;
        if (std::filesystem::status(*path, error).type() == std::filesystem::file_type::not_found) {
            write_text(err,
                       fmt::format("error: {}: {}\n", escape_control_chars(path->native()), std::strerror(ENOENT)));
            return 1;
        }
    }
    const std::filesystem::path start = command_start_path(path);
    const std::filesystem::path root = find_project_root(start).value_or(start);
    if (std::error_code error; std::filesystem::is_regular_file(root, error)) {
        // A file outside any project: it is its own root, and no directory.
        write_text(err, fmt::format("error: {}: {}\n", escape_control_chars(path.value_or(root).native()),
                                    std::strerror(ENOTDIR)));
        return 1;
    }
    const Config config = load_command_config(root, err);

    PybabelRequest request;
    request.locale_dirs = resolve_locale_dirs(root, config);
    request.root = root;
    request.pybabel_path = config.pybabel_path;
    request.domains = config.domains;
    request.locale = locale;
    request.keywords = pybabel_extract_keywords(config.extra_keywords);

    // update and compile read the catalogs pybabel's way, which is ours:
    // files outside that layout are neither updated nor compiled.
    if (command != PybabelCommand::Extract) {
        const std::filesystem::path directory = root / pybabel_locale_dir(request);  // an absolute one as it is
        std::string lines;
        for (const UnreadCatalogs& unread : unread_catalogs(discover_catalogs({directory}), {directory})) {
            lines += "warning: " + describe_unread_catalogs(unread) + "\n";
        }
        write_text(err, lines);
    }

    PybabelHooks hooks;
    hooks.interrupt = interrupt;
    hooks.unlocked = [err](const std::filesystem::path& directory, std::string_view reason) {
        write_text(err, fmt::format("warning: cannot lock {} ({}); running pybabel without the lock\n",
                                    escape_control_chars(directory.native()), escape_control_chars(reason)));
    };
    // Written while the run is in flight: a run stopped by a signal ends the
    // process as soon as it returns.
    hooks.uncopied = [err](const std::vector<PybabelMoFileNote>& mo_files) {
        write_text(err, uncopied_line(mo_files));
    };
    hooks.left_cut_off = [err](const std::vector<PybabelMoFileNote>& mo_files) {
        write_text(err, left_cut_off_lines(mo_files));
    };
    // The end of the process waits for this run (and its clean-up); once that
    // end has begun, nothing starts.
    std::optional<StopRequest::Work> in_flight = interrupt != nullptr ? interrupt->begin_work() : std::nullopt;
    if (interrupt != nullptr && !in_flight) return 1;
    Result<PybabelSuccess, PybabelError> outcome = run_pybabel(command, request, hooks);
    in_flight.reset();
    if (outcome) {
        for (const std::filesystem::path& catalog : outcome->fuzzy_catalogs) {
            write_text(err,
                       fmt::format("warning: {}: header marked fuzzy (or missing), so pybabel did not compile it\n",
                                   escape_control_chars(catalog.native())));
        }
        return 0;
    }
    std::string message;
    if (std::holds_alternative<PybabelNotFound>(outcome.error())) {
        message = fmt::format("error: {}\n", kPybabelNotFoundMessage);
    } else if (const auto* failed = std::get_if<PybabelFailed>(&outcome.error())) {
        // The tool's own text, lines and all; nothing a terminal would obey.
        message = fmt::format("pybabel error (exit {}):\n{}\n", failed->exit_code,
                              escape_control_chars(failed->message, Kept::TabsAndLineFeeds));
    } else {
        return 1;  // stopped by the interrupt: the process is ending by a signal
    }
    write_text(err, message);
    return 1;
}

}  // namespace vorlane
