/*
 * Checks the names a loaded configuration gives and merges these problems with the ones loading
 * itself reported. `problem_of` judges one configured name by its kind: codes against the
 * diagnostic table, severities against `severity_from_name`, and keywords against
 * `can_name_a_call`, with `keyword_hint` supplying the reason and a likely intended name.
 * `load_project_config` appends these problems and orders all of them by configuration file, then
 * by line.
 */
#include "analysis/project_config.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "extract/keywords.h"
#include "features/diagnostics/diagnostic.h"
#include "features/diagnostics/diagnostic_filter.h"
#include "util/unicode.h"

namespace vorlane {

namespace {

// A null result from `find_diagnostic_code` means the name is no diagnostic code.
bool is_code(std::string_view name) { return find_diagnostic_code(name) != nullptr; }

// The last segment of a dotted key path ("tool.vorlane.diagnostics.ignore").
std::string_view last_segment(std::string_view key) {
    const std::size_t dot = key.rfind('.');
    // Without a dot the whole key is its own last segment.
    return dot == std::string_view::npos ? key : key.substr(dot + 1);
}

bool is_ignore_list(std::string_view key) { return last_segment(key) == "ignore"; }

// The select list of the same table as the ignore list `key`.
std::string select_list_beside(std::string_view key) {
    // Keeps the key up to and including its last dot and appends "select":
    // "tool.vorlane.diagnostics.ignore" gives "tool.vorlane.diagnostics.select", and a key with no
    // dot gives just "select".
    return std::string(key.substr(0, key.size() - last_segment(key).size())) + "select";
}

// Why a keyword can never name a call, and the name it was probably meant to
// be (empty when none can be told). The entry is taken apart the way people
// write keywords elsewhere: a comment after it, TOML's brackets and quotes in
// babel.cfg, pybabel's argument positions ("name:1,2"), a module before it.
struct KeywordHint {
    std::string_view reason;
    std::string_view meant;
};

KeywordHint keyword_hint(std::string_view entry) {
    std::string_view reason;
    const auto because = [&reason](std::string_view why) {
        // Only the first reason is kept, so the earliest step that altered the entry explains it;
        // "not a Python identifier" applies only when no step changed anything.
        if (reason.empty()) reason = why;
    };
    std::string_view rest = entry;
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        because("a '#' after a name starts no comment");
        rest = rest.substr(0, hash);
    }
    rest = trim_unicode(rest);
    const std::size_t first = rest.find_first_not_of("[]\"' ");
    const std::size_t last = rest.find_last_not_of("[]\"' ");
    // Brackets, quotes and spaces are stripped from the two ends only: `["gettext"]` becomes
    // `gettext`, and an entry made only of such characters becomes empty.
    const std::string_view bare =
        first == std::string_view::npos ? std::string_view{} : rest.substr(first, last - first + 1);
    if (bare.size() != rest.size()) because("a keyword is a plain name, without brackets or quotes");
    rest = bare;
    if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
        because("a keyword is a plain name, without pybabel's argument positions");
        // Argument positions are dropped: "ngettext:1,2" keeps "ngettext".
        rest = rest.substr(0, colon);
    }
    if (const std::size_t dot = rest.rfind('.'); dot != std::string_view::npos) {
        because("a call is matched by its name after the last dot (`module.name(...)` by `name`)");
        // Only the part after the last dot is kept: "mod.gettext" keeps "gettext".
        rest = rest.substr(dot + 1);
    }
    because("it is not a Python identifier");
    // A suggested name is given only when the stripped remainder can name a call; otherwise
    // `meant` is empty and the message carries the reason alone.
    return KeywordHint{reason, can_name_a_call(rest) ? rest : std::string_view{}};
}

ConfigProblem problem_at(const ConfiguredName& name, std::string message, ConfigIgnored ignored) {
    return ConfigProblem{name.file, name.line, name.key, std::move(message), ignored};
}

std::optional<ConfigProblem> problem_of(const ConfiguredName& name) {
    switch (name.kind) {
        case ConfiguredName::Kind::Code:
            if (name.name == "all") {
                // Only select reads "all" as every code; ignore compares codes
                // exactly, so there it drops nothing (and stays accepted).
                if (!is_ignore_list(name.key)) return std::nullopt;
                return problem_at(name,
                                  fmt::format("'all' in '{}' ignores nothing: only '{}' reads it as every code",
                                              name.key, select_list_beside(name.key)),
                                  ConfigIgnored::Nothing);
            }
            // An unknown code is reported with ConfigIgnored::Key, whereas the "all", severity and
            // keyword problems use ConfigIgnored::Nothing.
            if (is_code(name.name)) return std::nullopt;
            return problem_at(name, fmt::format("unknown diagnostic code '{}' in '{}'", name.name, name.key),
                              ConfigIgnored::Key);
        case ConfiguredName::Kind::Severity:
            // The code is checked before the severity, so an entry with both an unknown code and
            // an unknown severity yields only the code message.
            if (!is_code(name.name)) {
                return problem_at(name, fmt::format("unknown diagnostic code '{}' in '{}'", name.name, name.key),
                                  ConfigIgnored::Key);
            }
            if (severity_from_name(name.severity)) return std::nullopt;
            return problem_at(name,
                              fmt::format("unknown severity '{}' for '{}' in '{}' (the names are error, warning, "
                                          "information and hint); check reports its findings as warnings, the editor "
                                          "receives them without a severity",
                                          name.severity, name.name, name.key),
                              ConfigIgnored::Nothing);
        case ConfiguredName::Kind::Keyword: {
            if (can_name_a_call(name.name)) return std::nullopt;
            // Reached only for entries that cannot name a call, so the hint always has a reason.
            const KeywordHint hint = keyword_hint(name.name);
            std::string message =
                fmt::format("'{}' entry '{}' can never match a call: {}", name.key, name.name, hint.reason);
            if (!hint.meant.empty()) message += fmt::format("; write '{}'", hint.meant);
            return problem_at(name, std::move(message), ConfigIgnored::Nothing);
        }
    }
    // Reached only for a kind outside the three cases above.
    return std::nullopt;
}

// The place of a configuration file in the order the sources are read.
int source_rank(const std::filesystem::path& file) {
    static constexpr std::array<std::string_view, 3> kOrder{"babel.cfg", "vorlane.toml", "pyproject.toml"};
    const std::string name = file.filename().native();
    const auto found = std::find(kOrder.begin(), kOrder.end(), name);
    // A file named none of these gets rank 3, after pyproject.toml, because `find` then returns
    // the end of the array.
    return static_cast<int>(found - kOrder.begin());
}

}  // namespace

std::vector<ConfigProblem> configured_name_problems(const std::vector<ConfiguredName>& names) {
    std::vector<ConfigProblem> problems;
    for (const ConfiguredName& name : names) {
        if (std::optional<ConfigProblem> problem = problem_of(name)) problems.push_back(std::move(*problem));
    }
    return problems;
}

LoadedConfig load_project_config(const std::filesystem::path& root) {
    LoadedConfig loaded = load_config_with_problems(root);
    std::vector<ConfigProblem> found = configured_name_problems(loaded.names);
    // With no name problems, the loader's problems keep their own order unchanged.
    if (found.empty()) return loaded;
    loaded.problems.insert(loaded.problems.end(), std::make_move_iterator(found.begin()),
                           std::make_move_iterator(found.end()));
    // The sort is stable, so problems on the same file and line keep their current order: the
    // loader's come first, then the name problems in name order.
    std::stable_sort(loaded.problems.begin(), loaded.problems.end(),
                     [](const ConfigProblem& a, const ConfigProblem& b) {
                         return std::tuple(source_rank(a.file), a.line) < std::tuple(source_rank(b.file), b.line);
                     });
    return loaded;
}

}  // namespace vorlane
