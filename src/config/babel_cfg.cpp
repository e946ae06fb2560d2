/*
 * Reads babel.cfg text line by line, acting only on lines inside a "[vorlane]" section. Each "key
 * = value" line sets one of four keys in a PartialConfig, list values coming from split_items;
 * every other non-comment line becomes a ConfigProblem of kind Key with its 1-based line number
 * and no file. Each extra_keywords item is also recorded as a ConfiguredName. parse_babel_cfg
 * keeps only the config.
 */
#include "config/babel_cfg.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "util/lines.h"
#include "util/unicode.h"

namespace vorlane {

namespace {

// Comma-separated items, each trimmed, empty ones dropped.
std::vector<std::string> split_items(std::string_view value) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // Using <= lets an empty value pass once (yielding nothing) and lets a trailing comma produce
    // a final empty item, which is then dropped: "a, ,b," gives a and b.
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        std::size_t end = comma == std::string_view::npos ? value.size() : comma;
        std::string_view item = trim_unicode(value.substr(start, end - start));
        if (!item.empty()) items.emplace_back(item);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

// Removes every double quote at the start and every one at the end; quotes
// inside stay.
std::string_view strip_outer_quotes(std::string_view value) {
    // For example, the value ""x"y"" becomes x"y; a value made only of quotes becomes empty.
    std::size_t first = value.find_first_not_of('"');
    if (first == std::string_view::npos) return {};
    std::size_t last = value.find_last_not_of('"');
    return value.substr(first, last - first + 1);
}

// Keys only the TOML sources read.
constexpr std::array<std::string_view, 5> kTomlOnlyKeys{"domains", "inlay_hint_locale", "diagnostics", "unchanged",
                                                        "pybabel_path"};

// Why a key of the section is skipped: a key of the TOML sources (also as
// the first part of a dotted key such as "diagnostics.ignore"), or unknown.
std::string skipped_key_message(std::string_view key) {
    // Without a dot, find gives npos and the whole key is the head; "diagnostics.ignore" gives
    // "diagnostics".
    const std::string_view head = key.substr(0, key.find('.'));
    for (std::string_view toml_only : kTomlOnlyKeys) {
        if (head == toml_only) {
            return fmt::format("'{}' is read from vorlane.toml or [tool.vorlane] in pyproject.toml, not from babel.cfg",
                               key);
        }
    }
    return fmt::format("unknown key '{}' in [vorlane]", key);
}

}  // namespace

BabelCfgReading read_babel_cfg(std::string_view text) {
    PartialConfig source = PartialConfig::empty();
    std::vector<ConfigProblem> problems;
    std::vector<ConfiguredName> names;
    // The line number is index + 1 so it is 1-based; the file is left empty for the caller to
    // fill.
    const auto skipped = [&](std::size_t index, std::string_view key, std::string message) {
        problems.push_back(ConfigProblem{
            {}, static_cast<std::uint32_t>(index + 1), std::string(key), std::move(message), ConfigIgnored::Key});
    };
    bool in_section = false;
    const std::vector<std::string_view> lines = split_lines_lf(text);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string_view line = trim_unicode(lines[index]);
        if (line.empty()) continue;
        if (line.front() == '[') {
            // Any other header ends reading, and the match is exact after trimming, so "[ vorlane
            // ]" is not the section; a later "[vorlane]" resumes it.
            in_section = line == "[vorlane]";
            continue;
        }
        if (!in_section) continue;
        // Comments are recognised only at the start of a trimmed line.
        if (line.front() == '#' || line.front() == ';') continue;
        // The first '=' splits, so a value may itself contain '='.
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            skipped(index, {}, fmt::format("line '{}' in [vorlane] has no '='", line));
            continue;
        }
        std::string_view key = trim_unicode(line.substr(0, equals));
        // Quotes are stripped from the whole value before splitting, so "de, fr" in quotes gives
        // de and fr.
        std::string_view value = strip_outer_quotes(trim_unicode(line.substr(equals + 1)));
        if (key == "locale_dirs") {
            // Each of the four keys replaces what an earlier line set, so the last line wins; the
            // keyword names below still accumulate across repeated lines.
            source.locale_dirs.clear();
            for (std::string& item : split_items(value)) source.locale_dirs.emplace_back(std::move(item));
        } else if (key == "jinja_extensions") {
            source.jinja_extensions = split_items(value);
        } else if (key == "extra_keywords") {
            source.extra_keywords = split_items(value);
            for (const std::string& item : source.extra_keywords) {
                names.push_back(ConfiguredName{ConfiguredName::Kind::Keyword,
                                               {},
                                               static_cast<std::uint32_t>(index + 1),
                                               std::string(key),
                                               item,
                                               {}});
            }
        } else if (key == "default_locale") {
            // Unlike the list keys, an empty value still sets this, to an empty string.
            source.default_locale = std::string(value);
        } else {
            skipped(index, key, skipped_key_message(key));
        }
    }
    return BabelCfgReading{std::move(source), std::move(problems), std::move(names)};
}

PartialConfig parse_babel_cfg(std::string_view text) { return read_babel_cfg(text).source; }

}  // namespace vorlane
