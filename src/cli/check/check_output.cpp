#include "cli/check/check_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "cli/check/paint.h"
#include "util/path_key.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

bool is_human_format(OutputFormat format) {
    return format == OutputFormat::Concise || format == OutputFormat::Full || format == OutputFormat::Grouped ||
           format == OutputFormat::Pylint;
}

}  // namespace

void sort_findings(std::vector<Finding>& findings) {
    std::vector<std::pair<PathKey, std::size_t>> keys;
    keys.reserve(findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i) keys.emplace_back(PathKey(findings[i].path), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        const Finding& x = findings[a.second];
        const Finding& y = findings[b.second];
        if (x.line != y.line) return x.line < y.line;
        return x.column < y.column;
    });
    std::vector<Finding> sorted;
    sorted.reserve(findings.size());
    for (const auto& key : keys) sorted.push_back(std::move(findings[key.second]));
    findings = std::move(sorted);
}

bool colour_enabled(const std::optional<std::string>& no_color, bool stdout_is_terminal, OutputFormat format) {
    const bool no_color_set = no_color && is_valid_utf8(*no_color);
    return !no_color_set && stdout_is_terminal && is_human_format(format);
}

bool colour_enabled_for_stdout(OutputFormat format) {
    std::optional<std::string> no_color;
    if (const char* value = std::getenv("NO_COLOR")) no_color = value;
    return colour_enabled(no_color, ::isatty(STDOUT_FILENO) == 1, format);
}

bool has_summary(OutputFormat format) { return is_human_format(format); }

std::string summary_line(std::size_t findings, bool colour) {
    if (findings == 0) return paint_bold(colour, "All checks passed!") + "\n";
    return paint_severity(colour, 2, fmt::format("Found {} {}.", findings, findings == 1 ? "error" : "errors")) + "\n";
}

}  // namespace vorlane
