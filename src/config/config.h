#pragma once
// The project's configuration: the effective `Config`, the records one source
// contributes (`PartialConfig` and friends), and `load_config`, which reads the
// "[vorlane]" section of babel.cfg, vorlane.toml and the [tool.vorlane] table of
// pyproject.toml at a project root and folds them over the defaults.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// Reads babel.cfg, vorlane.toml and pyproject.toml under `root` (used as
// given), folds them in that order (later wins) and fills in the defaults.
// Never fails: a missing, unreadable, non-UTF-8 or malformed source counts as
// absent, silently. Reads the files on every call.
Config load_config(const std::filesystem::path& root);

}  // namespace vorlane
