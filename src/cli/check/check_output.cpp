#include "cli/check/check_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // Findings share few paths: rank each distinct spelling once instead of
    // normalising a path per comparison.
    std::unordered_map<std::string, std::size_t> rank_of_spelling;
    for (const Finding& finding : findings) rank_of_spelling.emplace(finding.path.native(), 0);
    std::vector<std::pair<PathKey, std::size_t*>> spellings;
    spellings.reserve(rank_of_spelling.size());
    for (auto& [spelling, rank] : rank_of_spelling) spellings.emplace_back(PathKey(spelling), &rank);
    std::sort(spellings.begin(), spellings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0, rank = 0; i < spellings.size(); ++i) {
        if (i > 0 && spellings[i].first != spellings[i - 1].first) ++rank;  // equal keys share a rank
        *spellings[i].second = rank;
    }

    std::vector<std::pair<std::size_t, std::size_t>> keys;  // path rank, finding index
    keys.reserve(findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i)
        keys.emplace_back(rank_of_spelling.at(findings[i].path.native()), i);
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
