#include "config/config.h"

#include <utility>

#include "config/babel_cfg.h"
#include "config/config_file.h"
#include "config/toml_sources.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// The file's text when it is a regular file (following links) of bounded size
// that can be read and is valid UTF-8. Anything else (a directory, a pipe, a
// device) counts as absent, so a stray special file can never block or flood
// a load.
std::optional<std::string> read_config_text(const std::filesystem::path& path) {
    Result<std::string, ConfigFileError> contents = read_config_file(path);
    if (!contents || !is_valid_utf8(*contents)) return std::nullopt;
    return std::move(contents).value();
}

template <typename T>
void append_all(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

Config default_config() { return Config{}; }

void fold_partial_config(PartialConfig& accumulator, const PartialConfig& source) {
    if (!source.locale_dirs.empty()) accumulator.locale_dirs = source.locale_dirs;
    if (!source.extra_keywords.empty()) accumulator.extra_keywords = source.extra_keywords;
    if (!source.jinja_extensions.empty()) accumulator.jinja_extensions = source.jinja_extensions;
    if (source.default_locale) accumulator.default_locale = source.default_locale;
    if (source.domains) accumulator.domains = source.domains;
    if (source.inlay_hint_locale) accumulator.inlay_hint_locale = source.inlay_hint_locale;
    if (source.pybabel_path) accumulator.pybabel_path = source.pybabel_path;
    if (source.diagnostics.select) accumulator.diagnostics.select = source.diagnostics.select;
    append_all(accumulator.diagnostics.ignore, source.diagnostics.ignore);
    for (const auto& [code, severity] : source.diagnostics.severity) accumulator.diagnostics.severity[code] = severity;
    append_all(accumulator.unchanged.ignore, source.unchanged.ignore);
}

Config config_from_partial(PartialConfig folded) {
    Config config;
    config.locale_dirs = std::move(folded.locale_dirs);
    config.default_locale = std::move(folded.default_locale);
    config.domains = std::move(folded.domains);
    config.extra_keywords = std::move(folded.extra_keywords);
    if (!folded.jinja_extensions.empty()) config.jinja_extensions = std::move(folded.jinja_extensions);
    config.inlay_hint_locale = std::move(folded.inlay_hint_locale);
    if (folded.diagnostics.select) config.diagnostics.select = std::move(*folded.diagnostics.select);
    config.diagnostics.ignore = std::move(folded.diagnostics.ignore);
    config.diagnostics.severity = std::move(folded.diagnostics.severity);
    config.unchanged.ignore = std::move(folded.unchanged.ignore);
    config.pybabel_path = std::move(folded.pybabel_path);
    return config;
}

Config load_config(const std::filesystem::path& root) {
    PartialConfig accumulator = PartialConfig::empty();

    if (std::optional<std::string> text = read_config_text(root / "babel.cfg")) {
        fold_partial_config(accumulator, parse_babel_cfg(*text));
    }
    if (std::optional<std::string> text = read_config_text(root / "vorlane.toml")) {
        Result<PartialConfig> source = parse_config_file(*text);
        if (source) fold_partial_config(accumulator, *source);
    }
    if (std::optional<std::string> text = read_config_text(root / "pyproject.toml")) {
        Result<PyprojectWrapper> document = parse_pyproject_file(*text);
        if (document && document->tool && document->tool->vorlane) {
            fold_partial_config(accumulator, *document->tool->vorlane);
        }
    }
    return config_from_partial(std::move(accumulator));
}

}  // namespace vorlane
