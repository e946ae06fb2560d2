#include "config/babel_cfg.h"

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
    std::size_t first = value.find_first_not_of('"');
    if (first == std::string_view::npos) return {};
    std::size_t last = value.find_last_not_of('"');
    return value.substr(first, last - first + 1);
}

}  // namespace

PartialConfig parse_babel_cfg(std::string_view text) {
    PartialConfig source = PartialConfig::empty();
    bool in_section = false;
    for (std::string_view raw_line : split_lines_lf(text)) {
        std::string_view line = trim_unicode(raw_line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            in_section = line == "[vorlane]";
            continue;
        }
        if (!in_section) continue;
        if (line.front() == '#' || line.front() == ';') continue;
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = trim_unicode(line.substr(0, equals));
        std::string_view value = strip_outer_quotes(trim_unicode(line.substr(equals + 1)));
        if (key == "locale_dirs") {
            source.locale_dirs.clear();
            for (std::string& item : split_items(value)) source.locale_dirs.emplace_back(std::move(item));
        } else if (key == "jinja_extensions") {
            source.jinja_extensions = split_items(value);
        } else if (key == "extra_keywords") {
            source.extra_keywords = split_items(value);
        } else if (key == "default_locale") {
            source.default_locale = std::string(value);
        }
    }
    return source;
}

}  // namespace vorlane
