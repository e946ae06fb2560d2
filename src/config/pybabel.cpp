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
#include "config/pybabel_repair.h"
#include "util/control_escape.h"
#include "util/directory_lock.h"
#include "util/file_io.h"
#include "util/process.h"
#include "util/unicode.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// A path in a message of ours: one line, nothing a terminal would obey.
std::string shown(const std::filesystem::path& path) { return escape_control_chars(path.native()); }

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
        return failed_to_start(fmt::format("{}: {}", shown(target), std::strerror(errno)));
    }
    output.release();
    return std::nullopt;
}

std::filesystem::path absolute_in(const PybabelRequest& request, const std::filesystem::path& path) {
    return path.is_absolute() ? path : request.root / path;
}

// Whether the run is to give up: its caller's hook, or the interrupt.
bool stopped(const PybabelHooks& hooks) {
    return (hooks.interrupt != nullptr && hooks.interrupt->requested()) || (hooks.stop && hooks.stop());
}

// Takes the lock for the run: on the locale directory, or on the root while
// that does not exist, so that the runs on a project without one lock the same
// directory too. None when the run was given up while it waited; a lock that
// holds nothing when it cannot be taken (said through `hooks.unlocked`).
std::optional<DirectoryLock> lock_for_run(const PybabelRequest& request, const PybabelHooks& hooks) {
    std::filesystem::path directory = absolute_in(request, pybabel_locale_dir(request));
    const std::function<bool()> give_up = [&hooks] { return stopped(hooks); };
    Result<DirectoryLock, LockError> lock = lock_directory(directory, give_up);
    if (!lock && (lock.error().error == ENOENT || lock.error().error == ENOTDIR)) {
        directory = request.root;
        lock = lock_directory(directory, give_up);
    }
    if (lock) return std::move(lock).value();
    if (lock.error().abandoned) return std::nullopt;
    if (hooks.unlocked) hooks.unlocked(directory, lock.error().message);
    return DirectoryLock();
}

// The locales whose catalog of `domain` is in `directory` (a compile's -d,
// made absolute): every entry with "LC_MESSAGES/{domain}.po" in it, as the
// tool looks for them, or only `locale` when one is given. A locale that is
// not one plain name (empty, ".", "..", a "/" in it) has no catalog here.
std::vector<std::string> compile_locales(const std::filesystem::path& directory, const std::string& domain,
                                         const std::optional<std::string>& locale) {
    auto has_catalog = [&](const std::string& name) {
        struct stat status {};
        const std::filesystem::path catalog = directory / name / "LC_MESSAGES" / (domain + ".po");
        return ::stat(catalog.c_str(), &status) == 0;
    };
    std::vector<std::string> locales;
    if (locale) {
        const bool plain =
            !locale->empty() && *locale != "." && *locale != ".." && locale->find('/') == std::string::npos;
        if (plain && has_catalog(*locale)) locales.push_back(*locale);
        return locales;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().native();
        if (has_catalog(name)) locales.push_back(std::move(name));
    }
    return locales;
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
    const std::string locale_dir = pybabel_locale_dir(request).native();
    std::vector<std::string> arguments;
    switch (command) {
        case PybabelCommand::Extract:
            // run_pybabel replaces the mapping file and the output by position.
            arguments = {"extract", "-F", "babel.cfg", "-o", pybabel_template_path(request).native()};
            for (const std::string& keyword : request.keywords) {
                arguments.push_back("-k");
                arguments.push_back(keyword);
            }
            arguments.push_back(".");
            return arguments;
        case PybabelCommand::Update:
            arguments = {"update", "-i", pybabel_template_path(request).native(), "-d", locale_dir};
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

std::string pybabel_report_spelling(std::string_view path) {
    std::string spelled;
    spelled.reserve(path.size());
    std::size_t offset = 0;
    while (offset < path.size()) {
        const DecodedChar c = decode_utf8_at(path, offset);
        if (c.valid) {
            spelled.append(path.substr(offset, c.byte_length));
        } else {
            spelled += fmt::format("\\udc{:02x}", static_cast<unsigned char>(path[offset]));
        }
        offset += c.byte_length;
    }
    return spelled;
}

std::vector<std::string> fuzzy_locales_in_report(std::string_view report, std::string_view locale_dir,
                                                 const std::vector<std::string>& locales, std::string_view domain) {
    // What the tool writes about each catalog, in each spelling: the whole
    // lines it skips or compiles it with, and the start of its lines about
    // errors in it ("error: {path}:{line}: {message}").
    struct Lines {
        std::size_t locale;
        std::string skipped;
        std::string compiled;
        std::string error_start;
    };
    // os.path.join: a separator unless the directory ends with one.
    const std::string base = std::string(locale_dir) + (locale_dir.empty() || locale_dir.ends_with('/') ? "" : "/");
    std::vector<Lines> known;
    for (std::size_t i = 0; i < locales.size(); ++i) {
        const std::string stem = base + locales[i] + "/LC_MESSAGES/" + std::string(domain);
        std::vector<std::string> spellings = {pybabel_report_spelling(stem)};
        if (spellings.front() != stem) spellings.push_back(stem);
        for (const std::string& spelled : spellings) {
            known.push_back(Lines{i, "catalog " + spelled + ".po is marked as fuzzy, skipping",
                                  "compiling catalog " + spelled + ".po to " + spelled + ".mo",
                                  "error: " + spelled + ".po:"});
        }
    }

    auto whole_line_at = [&](std::size_t at, const std::string& line) {
        return report.substr(at).starts_with(line) &&
               (at + line.size() == report.size() || report[at + line.size()] == '\n');
    };
    auto next_line = [&](std::size_t at) {
        const std::size_t end = report.find('\n', at);
        return end == std::string_view::npos ? report.size() : end + 1;
    };

    std::vector<bool> skipped(locales.size(), false);
    std::size_t at = 0;
    while (at < report.size()) {
        std::size_t next = std::string_view::npos;
        for (const Lines& lines : known) {
            if (whole_line_at(at, lines.skipped)) {
                skipped[lines.locale] = true;
                next = std::min(at + lines.skipped.size() + 1, report.size());
            } else if (whole_line_at(at, lines.compiled)) {
                next = std::min(at + lines.compiled.size() + 1, report.size());
            } else if (report.substr(at).starts_with(lines.error_start)) {
                next = next_line(at + lines.error_start.size());
            }
            if (next != std::string_view::npos) break;
        }
        // Any other line (a warning of Python's, say) ends at its line break.
        at = next != std::string_view::npos ? next : next_line(at);
    }

    std::vector<std::string> found;
    for (std::size_t i = 0; i < locales.size(); ++i) {
        if (skipped[i]) found.push_back(locales[i]);
    }
    return found;
}

Result<PybabelSuccess, PybabelError> run_pybabel(PybabelCommand command, const PybabelRequest& request,
                                                 const PybabelHooks& hooks) {
    using R = Result<PybabelSuccess, PybabelError>;
    std::error_code error;
    if (!std::filesystem::is_directory(request.root, error)) {
        return R::err(failed_to_start(fmt::format("{}: {}", shown(request.root), std::strerror(ENOENT))));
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
            return R::err(failed_to_start(fmt::format("babel.cfg: {}", escape_control_chars(cfg.error().message))));
        }
        if (cfg) {
            if (std::optional<std::string> stripped = babel_cfg_without_own_section(*cfg)) {
                if (!mapping.create(std::filesystem::temp_directory_path(error) / "vorlane-babel-XXXXXX")) {
                    return R::err(failed_to_start(fmt::format("temporary babel.cfg: {}", std::strerror(errno))));
                }
                Result<std::monostate> written = write_file_atomic(mapping.path(), *stripped);
                if (!written) {
                    return R::err(
                        failed_to_start(fmt::format("temporary babel.cfg: {}", escape_control_chars(written.error()))));
                }
                spec.arguments[2] = mapping.path().native();
            }
        }
        // The tool opens its output before it extracts, so a failing run
        // would leave an empty template: write to a file beside it instead.
        std::filesystem::path absolute_template = absolute_in(request, template_path);
        std::filesystem::path pattern =
            absolute_template.parent_path() / ("." + absolute_template.filename().native() + ".XXXXXX");
        if (output.create(pattern)) spec.arguments[4] = output.path().native();
    }

    // Last before the start, so that nothing changes what it notes.
    const PybabelRepair repair = PybabelRepair::before_run(command, absolute_in(request, pybabel_locale_dir(request)),
                                                           pybabel_domain(request), request.locale);
    if (!repair.uncopied().empty() && hooks.uncopied) hooks.uncopied(repair.uncopied());

    if (stopped(hooks)) return R::err(PybabelStopped{});
    spec.stop = hooks.interrupt;
    ProcessOutcome outcome = run_process(spec);
    if (auto* start = std::get_if<ProcessStartError>(&outcome)) {
        if (start->error == ECANCELED && hooks.interrupt != nullptr && hooks.interrupt->requested()) {
            return R::err(PybabelStopped{});
        }
        if (start->error == ENOENT) return R::err(PybabelNotFound{});
        return R::err(failed_to_start(start->message));
    }
    const ProcessExit& exit = std::get<ProcessExit>(outcome);
    // The tool and its group have ended: what it left unfinished is put
    // right while the lock is still held.
    if (!exit.exit_status || *exit.exit_status != 0) {
        const std::vector<PybabelMoFileNote> left = repair.after_unfinished_run();
        if (!left.empty() && hooks.left_cut_off) hooks.left_cut_off(left);
    }
    // Whatever it wrote is not to be installed; the files made for it go
    // (with the temporary files' owners) before the lock does.
    if (exit.stopped) return R::err(PybabelStopped{});
    if (exit.exit_status && *exit.exit_status == 0) {
        // A tool that wrote nothing has not made a template: keep the old one.
        std::error_code size_error;
        if (!output.path().empty() && std::filesystem::file_size(output.path(), size_error) > 0 && !size_error) {
            const std::filesystem::path absolute_template = absolute_in(request, template_path);
            if (auto failure = install_template(output, absolute_template)) return R::err(std::move(*failure));
        }
        PybabelSuccess success;
        if (command == PybabelCommand::Compile) {
            const std::filesystem::path locale_dir = pybabel_locale_dir(request);
            const std::filesystem::path directory = absolute_in(request, locale_dir);
            const std::string domain = pybabel_domain(request).value_or("messages");
            const std::vector<std::string> locales = compile_locales(directory, domain, request.locale);
            for (const std::string& locale :
                 fuzzy_locales_in_report(exit.stderr_bytes, locale_dir.native(), locales, domain)) {
                success.fuzzy_catalogs.push_back(directory / locale / "LC_MESSAGES" / (domain + ".po"));
            }
            std::sort(success.fuzzy_catalogs.begin(), success.fuzzy_catalogs.end());
        }
        return R::ok(std::move(success));
    }
    const std::int32_t code = exit.exit_status ? *exit.exit_status : 128 + exit.signal.value_or(0);
    return R::err(PybabelFailed{to_valid_utf8(exit.stderr_bytes), code});
}

}  // namespace vorlane
