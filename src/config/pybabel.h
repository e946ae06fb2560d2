#pragma once
// Running Babel's `pybabel` tool on a project: extract the template, update
// the locale catalogs from it, or compile them. The command line is built
// from the project's settings; the child runs in the project root with its
// output captured, and the outcome is success, a missing tool, or a failed
// run with the tool's error text and exit code.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.h"
#include "util/stop_request.h"

namespace vorlane {

enum class PybabelCommand { Extract, Update, Compile };

struct PybabelRequest {
    std::vector<std::filesystem::path> locale_dirs;  // only the first is used
    std::filesystem::path root;  // the child's working directory
    std::optional<std::filesystem::path> pybabel_path;
    std::optional<std::vector<std::string>> domains;  // only the first is used
    std::optional<std::string> locale;  // limits update and compile
    // Extract: keyword options added to the tool's defaults, one "-k" each
    // (extract/pybabel_keywords.h makes them).
    std::vector<std::string> keywords;
};

// An MO file that a compile may leave cut off, and why: told to the user
// (PybabelHooks), who can compile again.
struct PybabelMoFileNote {
    std::filesystem::path path;
    std::string reason;  // a clause in plain words, the system's description included
    friend bool operator==(const PybabelMoFileNote&, const PybabelMoFileNote&) = default;
};

// What a caller adds to a run.
struct PybabelHooks {
    // Asked while the run waits for the lock and once more right before the
    // child starts: true gives the run up (PybabelStopped) with nothing
    // started. None: the run never gives up.
    std::function<bool()> stop;
    // The end of the process (a termination signal): once asked, a run that
    // waits for the lock gives up, one that has not started its child does
    // not, and a running child is stopped with the processes it started
    // (util/process.h); either way the run removes the files it made, puts
    // right what the tool left half done (see run_pybabel) and ends with
    // PybabelStopped, and only then lets go of the lock.
    const StopRequest* interrupt = nullptr;
    // Told, at most once a run, that the lock cannot be taken (an error, not
    // a wait: the directory cannot be opened or its file system refuses
    // locks); the run then goes on without it. `reason` is the system's text.
    std::function<void(const std::filesystem::path& directory, std::string_view reason)> unlocked;
    // Compile: told once, right before the tool starts, of the MO files it
    // may empty of which no copy could be kept (config/pybabel_repair.h):
    // should the run not finish, they may stay cut off. Not told when every
    // one has its copy.
    std::function<void(const std::vector<PybabelMoFileNote>& mo_files)> uncopied;
    // Compile: told once, after a run that did not end with status 0 (the
    // tool ended, its group too), of the MO files that may be cut off and
    // were left as they are. Not told when there are none.
    std::function<void(const std::vector<PybabelMoFileNote>& mo_files)> left_cut_off;
};

// The program could not be started because it does not exist.
struct PybabelNotFound {
    friend bool operator==(const PybabelNotFound&, const PybabelNotFound&) = default;
};

// The program could not be started for another reason (exit code -1 and the
// system's description), or it ended unsuccessfully (its standard error and
// exit status; 128 + the signal number when a signal ended it).
struct PybabelFailed {
    std::string message;
    std::int32_t exit_code = -1;
    friend bool operator==(const PybabelFailed&, const PybabelFailed&) = default;
};

// What a run that succeeded tells its caller.
struct PybabelSuccess {
    // Compile: the catalogs the tool left out because it counts their header
    // as fuzzy (a header entry flagged fuzzy, or no header entry at all),
    // each as the locale directory (made absolute against the root) joined
    // with "{locale}/LC_MESSAGES/{domain}.po", sorted. The tool still
    // succeeds, and writes no MO file for them. Empty for extract and update.
    std::vector<std::filesystem::path> fuzzy_catalogs;
    friend bool operator==(const PybabelSuccess&, const PybabelSuccess&) = default;
};

// The caller's stop hook gave the run up before the child started, or the
// interrupt stopped it (the child, if it had started, included).
struct PybabelStopped {
    friend bool operator==(const PybabelStopped&, const PybabelStopped&) = default;
};

using PybabelError = std::variant<PybabelNotFound, PybabelFailed, PybabelStopped>;

// The text both front ends show for a missing tool.
inline constexpr std::string_view kPybabelNotFoundMessage =
    "pybabel not found \xe2\x80\x94 install Babel or set `pybabel_path` in config";

// The program: the configured path, else "pybabel" from the search path.
std::filesystem::path pybabel_program(const PybabelRequest& request);

// The first locale directory, or "locale" when there is none.
std::filesystem::path pybabel_locale_dir(const PybabelRequest& request);

// The configured domain: the first of `domains`; none when there is none.
std::optional<std::string> pybabel_domain(const PybabelRequest& request);

// The locale directory joined with "{domain}.pot" (the configured domain,
// else "messages").
std::filesystem::path pybabel_template_path(const PybabelRequest& request);

// The arguments of the command, as the tool is given them (the temporary
// files run_pybabel substitutes for extract aside). Paths are their bytes,
// whatever they are: the tool gets the names the file system has. Extract
// adds "-k" and each of the request's keyword options, in their order, before
// its input ("."). Update and compile name the configured domain ("-D"), so
// they work on the same domain as the template; without one they pass no
// domain and the tool uses "messages".
std::vector<std::string> pybabel_arguments(PybabelCommand command, const PybabelRequest& request);

// The babel.cfg text without its "[vorlane]" section (the header line down to
// the line before the next section), every other byte kept; none when the
// text has no such section. Babel's own reader refuses the section.
std::optional<std::string> babel_cfg_without_own_section(std::string_view text);

// How pybabel writes a path in its report: Python reads arguments and file
// names as UTF-8 with each byte that is not part of valid UTF-8 carried as a
// lone surrogate, and writes those to its standard error as "\udcXX". (Under
// a locale whose encoding is not UTF-8 it writes the path's bytes as they
// are; fuzzy_locales_in_report accepts that spelling too.)
std::string pybabel_report_spelling(std::string_view path);

// Which of `locales` a compile report (the tool's standard error) names as
// left out for a fuzzy header: those whose catalog the report holds the line
// "catalog {path} is marked as fuzzy, skipping" for, {path} being
// "{locale_dir}/{locale}/LC_MESSAGES/{domain}.po" spelled as pybabel writes
// it, `locale_dir` the -d argument exactly as the tool was given it. The
// report is read record by record (its lines about these catalogs are
// recognised whole, line breaks in their paths included), so a name cannot
// hide a catalog's line nor make one up for another catalog. In the order of
// `locales`.
std::vector<std::string> fuzzy_locales_in_report(std::string_view report, std::string_view locale_dir,
                                                 const std::vector<std::string>& locales, std::string_view domain);

// Runs the tool in the project root and waits for it. Extract hands the tool
// a copy of babel.cfg without the "[vorlane]" section when the root's file has
// one, and writes the template through a temporary file in its directory that
// replaces the template only when the tool succeeded, so a failed run leaves
// the template as it was. A babel.cfg that exists but is not a readable
// regular file of bounded size fails extract before the tool starts
// ("babel.cfg: not a regular file", exit code -1).
//
// The tool's update writes each catalog through a fixed temporary name in the
// locale directory and deletes the catalog when its rename fails, so two runs
// on one project must not overlap, whichever process started them: a run
// takes an exclusive advisory lock (flock) on the locale directory itself, or
// on the project root while the locale directory does not exist (nothing is
// created for the lock), before it makes any file, and holds it until it
// returns (extract's template installed). The child is handed the lock as
// well, so it lasts while any process of the tool lives, even when this one
// has died. A second run waits for it. A lock that cannot be taken (an error,
// not a wait) is reported through `hooks.unlocked` and the run goes on
// without it.
//
// A compile or update that does not end with status 0 (stopped, killed, or
// failed) leaves no temporary catalog of the tool's behind, and every MO file
// the tool was writing as it was or whole (config/pybabel_repair.h): that is
// put right once the tool has ended, before the lock is let go. An MO file
// that cannot be put right is left as it is and told through
// `hooks.left_cut_off`, and one of which no copy can be kept is told through
// `hooks.uncopied` before the tool starts.
Result<PybabelSuccess, PybabelError> run_pybabel(PybabelCommand command, const PybabelRequest& request,
                                                 const PybabelHooks& hooks = {});

}  // namespace vorlane
