#include "config/config.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

#include "config/babel_cfg.h"
#include "config/config_file.h"
#include "config/toml_sources.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// Which of a file's problems the user hears of when it is ignored whole.
enum class WholeFileReport {
    Always,  // our own file
    WhenNamed,  // a file other tools own: only when its text names us
};

// The 1-based line of the first byte that does not start a valid UTF-8
// sequence (the text is known to hold one).
std::uint32_t first_invalid_utf8_line(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const DecodedChar c = decode_utf8_at(text, offset);
        if (!c.valid) break;
        offset += c.byte_length;
    }
    return static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + offset, '\n') + 1);
}

// One configuration file under the root and how its problems are reported.
struct ConfigSource {
    std::filesystem::path path;
    WholeFileReport report;
    std::string_view names_us;  // the text that makes a file of other tools concern us
    std::vector<ConfigProblem>* problems;
    std::vector<ConfiguredName>* names;

    bool reports_whole_file(std::string_view text) const {
        return report == WholeFileReport::Always || text.find(names_us) != std::string_view::npos;
    }

    void add(std::vector<ConfigProblem> found) const {
        for (ConfigProblem& problem : found) {
            problem.file = path;
            problems->push_back(std::move(problem));
        }
    }

    void ignored_whole(std::optional<std::uint32_t> line, std::string message) const {
        add({ConfigProblem{{}, line, {}, std::move(message), ConfigIgnored::WholeFile}});
    }

    void add(std::vector<ConfiguredName> found) const {
        for (ConfiguredName& name : found) {
            name.file = path;
            names->push_back(std::move(name));
        }
    }

    // The file's text when it is a regular file (following links) of bounded
    // size that can be read and is valid UTF-8. Anything else (a directory, a
    // pipe, a device) counts as absent, so a stray special file can never
    // block or flood a load; a missing file is absent without a problem.
    std::optional<std::string> read() const {
        Result<std::string, ConfigFileError> contents = read_config_file(path);
        if (!contents) {
            const int error = contents.error().os_error;
            if (error != ENOENT && error != ENOTDIR && report == WholeFileReport::Always) {
                ignored_whole(std::nullopt, fmt::format("cannot be read ({})", contents.error().message));
            }
            return std::nullopt;
        }
        if (!is_valid_utf8(*contents)) {
            if (reports_whole_file(*contents)) ignored_whole(first_invalid_utf8_line(*contents), "is not valid UTF-8");
            return std::nullopt;
        }
        return std::move(contents).value();
    }

    // The problems of a TOML reading: a failure only when reported for this file.
    template <typename Record>
    void add_reading(std::string_view text, TomlReading<Record> reading) const {
        add(std::move(reading.names));
        if (!reading.record && !reports_whole_file(text)) return;
        add(std::move(reading.problems));
    }
};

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

LoadedConfig load_config_with_problems(const std::filesystem::path& root) {
    LoadedConfig loaded;
    PartialConfig accumulator = PartialConfig::empty();

    const ConfigSource babel_cfg{root / "babel.cfg", WholeFileReport::WhenNamed, "[vorlane]", &loaded.problems,
                                 &loaded.names};
    if (std::optional<std::string> text = babel_cfg.read()) {
        BabelCfgReading reading = read_babel_cfg(*text);
        fold_partial_config(accumulator, reading.source);
        babel_cfg.add(std::move(reading.problems));
        babel_cfg.add(std::move(reading.names));
    }
    const ConfigSource vorlane_toml{
        root / "vorlane.toml", WholeFileReport::Always, {}, &loaded.problems, &loaded.names};
    if (std::optional<std::string> text = vorlane_toml.read()) {
        TomlReading<PartialConfig> reading = read_vorlane_toml(*text);
        if (reading.record) fold_partial_config(accumulator, *reading.record);
        vorlane_toml.add_reading(*text, std::move(reading));
    }
    const ConfigSource pyproject_toml{root / "pyproject.toml", WholeFileReport::WhenNamed, "vorlane", &loaded.problems,
                                      &loaded.names};
    if (std::optional<std::string> text = pyproject_toml.read()) {
        TomlReading<PyprojectWrapper> reading = read_pyproject_toml(*text);
        const Result<PyprojectWrapper>& document = reading.record;
        if (document && document->tool && document->tool->vorlane) {
            fold_partial_config(accumulator, *document->tool->vorlane);
        }
        pyproject_toml.add_reading(*text, std::move(reading));
    }
    loaded.config = config_from_partial(std::move(accumulator));
    return loaded;
}

Config load_config(const std::filesystem::path& root) { return load_config_with_problems(root).config; }

}  // namespace vorlane
