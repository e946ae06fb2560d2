#include "config/pybabel.h"

#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "config/config_file.h"
#include "util/directory_lock.h"
#include "util/file_io.h"
#include "util/process.h"
#include "util/unicode.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

std::string path_text(const std::filesystem::path& path) { return to_valid_utf8(path.native()); }

// A temporary file, removed when this goes out of scope unless released.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }

    // Creates an empty file from the mkstemp template `pattern` (ending in
    // XXXXXX); false when that fails.
    bool create(std::filesystem::path pattern) {
        std::string name = pattern.native();
        int fd = ::mkstemp(name.data());
        if (fd < 0) return false;
        ::close(fd);
        path_ = name;
        return true;
    }
    const std::filesystem::path& path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::filesystem::path path_;
};

PybabelFailed failed_to_start(std::string message) { return PybabelFailed{std::move(message), -1}; }

// Where the finished template goes: a symbolic link's target, so the link stays.
std::filesystem::path rename_target(const std::filesystem::path& template_path) {
    std::error_code error;
    if (std::filesystem::is_symlink(template_path, error)) {
        std::filesystem::path target = std::filesystem::canonical(template_path, error);
        if (!error) return target;
    }
    return template_path;
}

// Moves the finished temporary template over the template, with the
// template's mode when it existed (else rw-r--r--).
std::optional<PybabelFailed> install_template(TempFile& output, const std::filesystem::path& template_path) {
    const std::filesystem::path target = rename_target(template_path);
    struct stat original {};
    const mode_t mode = ::stat(target.c_str(), &original) == 0 ? (original.st_mode & 07777) : 0644;
    ::chmod(output.path().c_str(), mode);
    if (::rename(output.path().c_str(), target.c_str()) != 0) {
        return failed_to_start(fmt::format("{}: {}", path_text(target), std::strerror(errno)));
    }
    output.release();
    return std::nullopt;
}

std::filesystem::path absolute_in(const PybabelRequest& request, const std::filesystem::path& path) {
    return path.is_absolute() ? path : request.root / path;
}

// Takes the lock for the run: on the locale directory, or on the root while
// that does not exist, so that the runs on a project without one lock the same
// directory too. None when the run was given up while it waited; a lock that
// holds nothing when it cannot be taken (said through `hooks.unlocked`).
std::optional<DirectoryLock> lock_for_run(const PybabelRequest& request, const PybabelHooks& hooks) {
    std::filesystem::path directory = absolute_in(request, pybabel_locale_dir(request));
    Result<DirectoryLock, LockError> lock = lock_directory(directory, hooks.stop);
    if (!lock && (lock.error().error == ENOENT || lock.error().error == ENOTDIR)) {
        directory = request.root;
        lock = lock_directory(directory, hooks.stop);
    }
    if (lock) return std::move(lock).value();
    if (lock.error().abandoned) return std::nullopt;
    if (hooks.unlocked) hooks.unlocked(directory, lock.error().message);
    return DirectoryLock();
}

}  // namespace

std::filesystem::path pybabel_program(const PybabelRequest& request) {
    return request.pybabel_path.value_or(std::filesystem::path("pybabel"));
}

std::filesystem::path pybabel_locale_dir(const PybabelRequest& request) {
    return request.locale_dirs.empty() ? std::filesystem::path("locale") : request.locale_dirs.front();
}

std::optional<std::string> pybabel_domain(const PybabelRequest& request) {
    if (!request.domains || request.domains->empty()) return std::nullopt;
    return request.domains->front();
}

std::filesystem::path pybabel_template_path(const PybabelRequest& request) {
    return pybabel_locale_dir(request) / fmt::format("{}.pot", pybabel_domain(request).value_or("messages"));
}

std::vector<std::string> pybabel_arguments(PybabelCommand command, const PybabelRequest& request) {
    const std::string locale_dir = path_text(pybabel_locale_dir(request));
    std::vector<std::string> arguments;
    switch (command) {
        case PybabelCommand::Extract:
            // run_pybabel replaces the mapping file and the output by position.
            arguments = {"extract", "-F", "babel.cfg", "-o", path_text(pybabel_template_path(request))};
            for (const std::string& keyword : request.keywords) {
                arguments.push_back("-k");
                arguments.push_back(keyword);
            }
            arguments.push_back(".");
            return arguments;
        case PybabelCommand::Update:
            arguments = {"update", "-i", path_text(pybabel_template_path(request)), "-d", locale_dir};
            break;
        case PybabelCommand::Compile: arguments = {"compile", "-d", locale_dir}; break;
    }
    // Without it the tool works on "messages": update would merge this
    // domain's template into another domain's catalogs, compile would skip
    // this domain's catalogs.
    if (std::optional<std::string> domain = pybabel_domain(request)) {
        arguments.push_back("-D");
        arguments.push_back(std::move(*domain));
    }
    if (request.locale) {
        arguments.push_back("-l");
        arguments.push_back(*request.locale);
    }
    return arguments;
}

std::optional<std::string> babel_cfg_without_own_section(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    bool in_own_section = false;
    bool found = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(start, end - start);
        const std::string_view trimmed = trim_unicode(line);
        if (!trimmed.empty() && trimmed.front() == '[') {
            in_own_section = trimmed == "[vorlane]";
            found = found || in_own_section;
        }
        if (!in_own_section) kept.append(line);
        start = end;
    }
    if (!found) return std::nullopt;
    return kept;
}

std::vector<std::filesystem::path> fuzzy_catalogs_in_report(std::string_view report) {
    constexpr std::string_view kBefore = "catalog ";
    constexpr std::string_view kAfter = " is marked as fuzzy, skipping";
    std::vector<std::filesystem::path> catalogs;
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string_view::npos) end = report.size();
        const std::string_view line = report.substr(start, end - start);
        if (line.size() > kBefore.size() + kAfter.size() && line.starts_with(kBefore) && line.ends_with(kAfter)) {
            catalogs.emplace_back(line.substr(kBefore.size(), line.size() - kBefore.size() - kAfter.size()));
        }
        start = end + 1;
    }
    return catalogs;
}

Result<PybabelSuccess, PybabelError> run_pybabel(PybabelCommand command, const PybabelRequest& request,
                                                 const PybabelHooks& hooks) {
    using R = Result<PybabelSuccess, PybabelError>;
    std::error_code error;
    if (!std::filesystem::is_directory(request.root, error)) {
        return R::err(failed_to_start(fmt::format("{}: {}", path_text(request.root), std::strerror(ENOENT))));
    }

    ProcessSpec spec;
    spec.program = pybabel_program(request);
    spec.arguments = pybabel_arguments(command, request);
    spec.working_directory = request.root;
    for (const std::string& argument : spec.arguments) {
        if (argument.find('\0') != std::string::npos) {
            return R::err(failed_to_start("pybabel argument holds a NUL byte"));
        }
    }

    // Held until the run returns, the template's install included. The lock
    // comes first, so a run stopped (or killed) while it waits has made no
    // file; the child holds it too, so a tool that outlives this process
    // keeps the next run waiting.
    const std::optional<DirectoryLock> lock = lock_for_run(request, hooks);
    if (!lock) return R::err(PybabelStopped{});
    if (lock->held()) spec.inherited_descriptor = lock->descriptor();

    TempFile mapping;
    TempFile output;
    const std::filesystem::path template_path = pybabel_template_path(request);
    if (command == PybabelCommand::Extract) {
        // Babel refuses our own section of babel.cfg: hand it a copy without.
        // A missing file is left to the tool to report; anything else that
        // cannot be read as a regular file is refused here, before the tool
        // would block on a pipe or read a device without end.
        Result<std::string, ConfigFileError> cfg = read_config_file(request.root / "babel.cfg");
        if (!cfg && cfg.error().os_error != ENOENT) {
            return R::err(failed_to_start(fmt::format("babel.cfg: {}", cfg.error().message)));
        }
        if (cfg) {
            if (std::optional<std::string> stripped = babel_cfg_without_own_section(*cfg)) {
                if (!mapping.create(std::filesystem::temp_directory_path(error) / "vorlane-babel-XXXXXX")) {
                    return R::err(failed_to_start(fmt::format("temporary babel.cfg: {}", std::strerror(errno))));
                }
                Result<std::monostate> written = write_file_atomic(mapping.path(), *stripped);
                if (!written) return R::err(failed_to_start(fmt::format("temporary babel.cfg: {}", written.error())));
                spec.arguments[2] = path_text(mapping.path());
            }
        }
        // The tool opens its output before it extracts, so a failing run
        // would leave an empty template: write to a file beside it instead.
        std::filesystem::path absolute_template = absolute_in(request, template_path);
        std::filesystem::path pattern =
            absolute_template.parent_path() / ("." + absolute_template.filename().native() + ".XXXXXX");
        if (output.create(pattern)) spec.arguments[4] = path_text(output.path());
    }

    if (hooks.stop && hooks.stop()) return R::err(PybabelStopped{});
    ProcessOutcome outcome = run_process(spec);
    if (auto* start = std::get_if<ProcessStartError>(&outcome)) {
        if (start->error == ENOENT) return R::err(PybabelNotFound{});
        return R::err(failed_to_start(start->message));
    }
    const ProcessExit& exit = std::get<ProcessExit>(outcome);
    if (exit.exit_status && *exit.exit_status == 0) {
        // A tool that wrote nothing has not made a template: keep the old one.
        std::error_code size_error;
        if (!output.path().empty() && std::filesystem::file_size(output.path(), size_error) > 0 && !size_error) {
            const std::filesystem::path absolute_template = absolute_in(request, template_path);
            if (auto failure = install_template(output, absolute_template)) return R::err(std::move(*failure));
        }
        PybabelSuccess success;
        if (command == PybabelCommand::Compile) {
            for (const std::filesystem::path& catalog : fuzzy_catalogs_in_report(exit.stderr_bytes)) {
                success.fuzzy_catalogs.push_back(absolute_in(request, catalog));
            }
            std::sort(success.fuzzy_catalogs.begin(), success.fuzzy_catalogs.end());
        }
        return R::ok(std::move(success));
    }
    const std::int32_t code = exit.exit_status ? *exit.exit_status : 128 + exit.signal.value_or(0);
    return R::err(PybabelFailed{to_valid_utf8(exit.stderr_bytes), code});
}

}  // namespace vorlane
