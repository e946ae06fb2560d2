#pragma once
// The project's configuration: the effective `Config`, the records one source
// contributes (`PartialConfig` and friends), and `load_config`, which reads the
// "[vorlane]" section of babel.cfg, vorlane.toml and the [tool.vorlane] table of
// pyproject.toml at a project root and folds them over the defaults.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/config_problem.h"

namespace vorlane {

// The diagnostic filter settings.
struct DiagnosticsConfig {
    std::vector<std::string> select{"all"};  // codes to report, or "all"
    std::vector<std::string> ignore;  // codes never reported
    std::map<std::string, std::string> severity;  // code -> severity name

    bool operator==(const DiagnosticsConfig&) const = default;
};

// Settings gathered under the `unchanged` key; carried, read by no rule.
struct UnchangedConfig {
    std::vector<std::string> ignore;

    bool operator==(const UnchangedConfig&) const = default;
};

// The effective configuration. A default-constructed Config is the default
// configuration (same as default_config()).
struct Config {
    // As configured, in order; empty means none configured (the project is
    // searched, see resolve_locale_dirs).
    std::vector<std::filesystem::path> locale_dirs;
    std::optional<std::string> default_locale;
    std::optional<std::vector<std::string>> domains;
    std::vector<std::string> extra_keywords;
    std::vector<std::string> jinja_extensions{".html", ".jinja2", ".j2"};
    std::optional<std::string> inlay_hint_locale;
    DiagnosticsConfig diagnostics;
    UnchangedConfig unchanged;
    std::optional<std::filesystem::path> pybabel_path;

    bool operator==(const Config&) const = default;
};

// Every default, nothing configured.
Config default_config();

// The `diagnostics` table of one source.
struct PartialDiagnosticsConfig {
    std::optional<std::vector<std::string>> select;  // an empty list given is present
    std::vector<std::string> ignore;
    std::map<std::string, std::string> severity;

    bool operator==(const PartialDiagnosticsConfig&) const = default;
};

// The `unchanged` table of one source.
struct PartialUnchangedConfig {
    std::vector<std::string> ignore;

    bool operator==(const PartialUnchangedConfig&) const = default;
};

// What one configuration source contributes. Field order is significant: the
// TOML array form fills fields by position.
struct PartialConfig {
    std::vector<std::filesystem::path> locale_dirs;
    std::optional<std::string> default_locale;
    std::optional<std::vector<std::string>> domains;  // an empty list given is present
    std::vector<std::string> extra_keywords;
    std::vector<std::string> jinja_extensions;
    std::optional<std::string> inlay_hint_locale;
    PartialDiagnosticsConfig diagnostics;
    PartialUnchangedConfig unchanged;
    std::optional<std::filesystem::path> pybabel_path;

    // Nothing given: every list and the map empty, every optional unset.
    static PartialConfig empty() { return PartialConfig{}; }

    bool operator==(const PartialConfig&) const = default;
};

// The `tool` table of pyproject.toml.
struct PyprojectTool {
    std::optional<PartialConfig> vorlane;

    bool operator==(const PyprojectTool&) const = default;
};

// The whole pyproject.toml document, as far as it concerns us.
struct PyprojectWrapper {
    std::optional<PyprojectTool> tool;

    bool operator==(const PyprojectWrapper&) const = default;
};

// Folds `source` into `accumulator`: plain lists replace when non-empty,
// optional values replace when given, ignore lists append, severity merges
// code by code with the source winning.
void fold_partial_config(PartialConfig& accumulator, const PartialConfig& source);

// The effective configuration from a folded accumulator and the defaults.
Config config_from_partial(PartialConfig folded);

// A name the configuration gives whose meaning lies outside it: a diagnostic
// code, the severity name given to a code, a keyword. Loading keeps them as
// written; where each one was written lets a caller that knows the codes and
// the call syntax say which of them can never take effect.
struct ConfiguredName {
    enum class Kind {
        Code,  // an element of a list of codes ("diagnostics.select", "diagnostics.ignore")
        Severity,  // an entry of "diagnostics.severity": `name` is the code, `severity` its name
        Keyword,  // an element of "extra_keywords"
    };
    Kind kind = Kind::Code;
    std::filesystem::path file;  // as in ConfigProblem
    std::optional<std::uint32_t> line;
    std::string key;  // the dotted path of the list or table, as in ConfigProblem
    std::string name;
    std::string severity;

    friend bool operator==(const ConfiguredName&, const ConfiguredName&) = default;
};

// The configuration and what its files held that loading left out.
struct LoadedConfig {
    Config config;
    // By file (babel.cfg, vorlane.toml, pyproject.toml), each file's by line.
    std::vector<ConfigProblem> problems;
    // Every configured name of the sources that were read (also of one a
    // later source overrides), by file, each file's in reading order.
    std::vector<ConfiguredName> names;
};

// Reads babel.cfg, vorlane.toml and pyproject.toml under `root` (used as
// given), folds them in that order (later wins) and fills in the defaults.
// Never fails: a missing, unreadable, non-UTF-8 or malformed source counts as
// absent. Reads the files on every call.
//
// The problems: a vorlane.toml that exists but cannot be read, is not UTF-8,
// does not parse or gives a known key a value of the wrong kind (one problem:
// the file is ignored whole), and each unknown key in it; the same for
// pyproject.toml, except that an unreadable one is not reported and a whole
// file ignored only when its text names "vorlane" (other tools' files are
// none of our business), and only the keys inside [tool.vorlane] count; in
// babel.cfg the lines of its [vorlane] section that are skipped (see
// read_babel_cfg), and a file that is not UTF-8 when it holds "[vorlane]".
// A missing file is never a problem.
LoadedConfig load_config_with_problems(const std::filesystem::path& root);

// The configuration alone, the problems dropped silently.
Config load_config(const std::filesystem::path& root);

}  // namespace vorlane
