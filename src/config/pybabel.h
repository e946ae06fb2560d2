#pragma once
// Running Babel's `pybabel` tool on a project: extract the template, update
// the locale catalogs from it, or compile them. The command line is built
// from the project's settings; the child runs in the project root with its
// output captured, and the outcome is success, a missing tool, or a failed
// run with the tool's error text and exit code.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.h"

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

using PybabelError = std::variant<PybabelNotFound, PybabelFailed>;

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
// files run_pybabel substitutes for extract aside). Extract adds "-k" and
// each of the request's keyword options, in their order, before its input
// ("."). Update and compile name the configured domain ("-D"), so they work
// on the same domain as the template; without one they pass no domain and
// the tool uses "messages".
std::vector<std::string> pybabel_arguments(PybabelCommand command, const PybabelRequest& request);

// The babel.cfg text without its "[vorlane]" section (the header line down to
// the line before the next section), every other byte kept; none when the
// text has no such section. Babel's own reader refuses the section.
std::optional<std::string> babel_cfg_without_own_section(std::string_view text);

// Runs the tool in the project root and waits for it. Extract hands the tool
// a copy of babel.cfg without the "[vorlane]" section when the root's file has
// one, and writes the template through a temporary file in its directory that
// replaces the template only when the tool succeeded, so a failed run leaves
// the template as it was. A babel.cfg that exists but is not a readable
// regular file of bounded size fails extract before the tool starts
// ("babel.cfg: not a regular file", exit code -1).
//
// The tool's update and compile write through fixed temporary names in the
// locale directory, so two runs on one project must not overlap: callers
// that may run several at once take turns (the server does).
Result<std::monostate, PybabelError> run_pybabel(PybabelCommand command, const PybabelRequest& request);

}  // namespace vorlane
