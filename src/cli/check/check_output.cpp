/*
 * Orders findings for output and builds the summary and catalog warning lines. sort_findings ranks
 * each distinct path spelling once by PathKey. It then sorts compact keys in eight pieces in
 * parallel, merges neighbouring pieces pairwise, and finally moves the findings into that order.
 * Colour needs NO_COLOR unset, stdout a terminal and one of the four human formats; only those
 * formats also get a summary line.
 */
#include "cli/check/check_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cli/catalog_search.h"
#include "cli/check/paint.h"
#include "concurrency/parallel_for.h"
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
    // Findings share few paths, and a file's findings mostly stand together:
    // rank each distinct spelling once instead of normalising a path per
    // comparison.
    std::unordered_map<std::string_view, std::size_t> slot_of_spelling;
    std::vector<std::string_view> spellings;
    std::vector<std::uint32_t> slot_of_finding(findings.size());
    const std::filesystem::path* last = nullptr;
    std::size_t slot = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const std::filesystem::path& path = findings[i].path;
        // A run of findings with the same path object, or an equal spelling, reuses the previous
        // slot with no hash look-up; the address test spares the string compare.
        if (last == nullptr || (&path != last && path.native() != last->native())) {
            // The map keys are views into the findings' own paths; they stay valid until findings
            // is replaced at the end.
            auto [it, inserted] = slot_of_spelling.try_emplace(path.native(), spellings.size());
            if (inserted) spellings.push_back(path.native());
            slot = it->second;
        }
        last = &path;
        slot_of_finding[i] = static_cast<std::uint32_t>(slot);
    }
    std::vector<std::pair<PathKey, std::size_t>> keyed;
    keyed.reserve(spellings.size());
    for (std::size_t i = 0; i < spellings.size(); ++i) keyed.emplace_back(PathKey(spellings[i]), i);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint32_t> rank_of_slot(spellings.size());
    for (std::size_t i = 0, rank = 0; i < keyed.size(); ++i) {
        // Spellings whose PathKeys compare equal share one rank, so their findings are ordered
        // together by line and column.
        if (i > 0 && keyed[i].first != keyed[i - 1].first) ++rank;  // equal keys share a rank
        rank_of_slot[keyed[i].second] = static_cast<std::uint32_t>(rank);
    }

    // Path rank, line, column, then the original position: a total order, so
    // sorting pieces on all cores and merging them gives the stable order.
    struct Key {
        std::uint32_t rank, line, column, index;
        bool operator<(const Key& o) const {
            if (rank != o.rank) return rank < o.rank;
            if (line != o.line) return line < o.line;
            if (column != o.column) return column < o.column;
            return index < o.index;
        }
    };
    std::vector<Key> keys(findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i) {
        keys[i] =
            Key{rank_of_slot[slot_of_finding[i]], findings[i].line, findings[i].column, static_cast<std::uint32_t>(i)};
    }
    constexpr std::size_t kPieces = 8;
    // The piece size rounds up: 20 keys give pieces of 3, and bound(7) is clamped from 21 to 20,
    // so piece 6 holds 2 keys and piece 7 none. No key is left out, and with fewer keys than
    // pieces the trailing pieces are empty.
    const std::size_t piece = (keys.size() + kPieces - 1) / kPieces;
    const auto bound = [&](std::size_t p) {
        return keys.begin() + static_cast<std::ptrdiff_t>(std::min(p * piece, keys.size()));
    };
    parallel_for(kPieces, [&](std::size_t p) { std::sort(bound(p), bound(p + 1)); });
    // Widths 1, 2 and 4 run 4, then 2, then 1 merges of neighbouring sorted runs; the min clamps
    // keep the last run's bound at kPieces.
    for (std::size_t width = 1; width < kPieces; width *= 2) {
        parallel_for((kPieces + 2 * width - 1) / (2 * width), [&](std::size_t m) {
            const std::size_t first = m * 2 * width;
            std::inplace_merge(bound(first), bound(std::min(first + width, kPieces)),
                               bound(std::min(first + 2 * width, kPieces)));
        });
    }

    std::vector<Finding> sorted;
    sorted.reserve(findings.size());
    // Each index occurs once among the keys, so every finding is moved exactly once into its
    // sorted position.
    for (const Key& key : keys) sorted.push_back(std::move(findings[key.index]));
    findings = std::move(sorted);
}

bool colour_enabled(const std::optional<std::string>& no_color, bool stdout_is_terminal, OutputFormat format) {
    // NO_COLOR counts as set only when its value is valid UTF-8; any other value leaves colour to
    // the terminal and format tests.
    const bool no_color_set = no_color && is_valid_utf8(*no_color);
    return !no_color_set && stdout_is_terminal && is_human_format(format);
}

bool colour_enabled_for_stdout(OutputFormat format) {
    std::optional<std::string> no_color;
    if (const char* value = std::getenv("NO_COLOR")) no_color = value;
    // isatty returns 1 only when stdout is a terminal.
    return colour_enabled(no_color, ::isatty(STDOUT_FILENO) == 1, format);
}

bool has_summary(OutputFormat format) { return is_human_format(format); }

std::string summary_line(std::size_t findings, bool catalogs_failed, bool colour) {
    // With no findings but a failed catalog, the line is empty, so "All checks passed!" never
    // appears beside a catalog error.
    if (findings == 0) return catalogs_failed ? std::string{} : paint_bold(colour, "All checks passed!") + "\n";
    // One finding gives "Found 1 error.", three give "Found 3 errors.", painted at severity 2.
    return paint_severity(colour, 2, fmt::format("Found {} {}.", findings, findings == 1 ? "error" : "errors")) + "\n";
}

namespace {

std::string what_follows_for_calls(bool unknown_id_reported, std::string_view until) {
    if (!unknown_id_reported) return "the gettext calls have nothing to be checked against";
    // `until` is prefixed to the clause: no_catalog_warning passes "until catalogs are found there
    // ", and unloaded_catalog_warning passes "".
    return fmt::format("{}every gettext call with a literal msgid is reported as msg/unknown-id", until);
}

}  // namespace

std::string no_catalog_warning(const std::filesystem::path& root, const std::vector<std::filesystem::path>& locale_dirs,
                               bool configured, bool unknown_id_reported, bool unread_found) {
    std::string line =
        fmt::format("warning: no catalog (.po) or template (.pot) {}found in {}, so {}.",
                    unread_found ? "that vorlane reads " : "", catalog_search_places(root, locale_dirs, configured),
                    what_follows_for_calls(unknown_id_reported, "until catalogs are found there "));
    // The locale_dirs advice is added only when the conventional places were searched and no ".po"
    // file was found there, read or unread.
    if (!configured && !unread_found) line += fmt::format(" {}", kSetLocaleDirsAdvice);
    return line + "\n";
}

std::string unloaded_catalog_warning(const std::filesystem::path& root,
                                     const std::vector<std::filesystem::path>& locale_dirs, bool configured,
                                     std::size_t catalogs, std::size_t templates, bool unknown_id_reported) {
    return fmt::format(
        "warning: {}, so {}.\n",
        unloaded_catalogs_sentence(catalog_search_places(root, locale_dirs, configured), catalogs, templates),
        what_follows_for_calls(unknown_id_reported, ""));
}

}  // namespace vorlane
