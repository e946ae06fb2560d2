/*
 * Counts, for each locale, how many message keys are translated, fuzzy or missing, and renders the
 * counts as an aligned table or as a JSON array. collect_stats_keys chooses the keys (from the
 * templates when there are any, else from the catalogs), and compute_locale_stats tallies each
 * locale at most once per key. The writers then format the resulting map, whose std::map ordering
 * sorts rows by locale name. stats_percentage supplies the rounded percentage that both writers
 * show.
 */
#include "cli/stats/stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "cli/check/report_escape.h"
#include "util/control_escape.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// An entry counts as translated when any of its plural forms is non-empty; when every form is
// empty it counts as missing.
bool has_non_empty_form(const CatalogEntry& entry) {
    return std::any_of(entry.msgstr.begin(), entry.msgstr.end(), [](const std::string& form) { return !form.empty(); });
}

// Pads `text` with blanks to `width` characters, on the left or the right.
std::string pad(std::string_view text, std::size_t width, bool right_align) {
    // The width is counted in UTF-8 characters, not bytes, so non-ASCII locale names still line
    // up; text longer than `width` is kept whole and never cut.
    const std::size_t length = utf8_char_count(text);
    std::string padding(length < width ? width - length : 0, ' ');
    return right_align ? padding + std::string(text) : std::string(text) + padding;
}

}  // namespace

// Template keys take precedence. A key found in several domains is counted once through `seen`,
// and the header entry (empty msgid) is skipped. Without templates the keys are every non-empty
// msgid of by_key.
std::vector<CatalogKey> collect_stats_keys(const CatalogIndex& index) {
    std::vector<CatalogKey> keys;
    if (!index.templates.empty()) {
        std::unordered_set<CatalogKey, CatalogKeyHash, CatalogKeyEqual> seen;
        for (const auto& [domain_key, entry] : index.templates) {
            if (entry.msgid.empty()) continue;
            if (seen.insert(domain_key.key).second) keys.push_back(domain_key.key);
        }
        return keys;
    }
    keys.reserve(index.by_key.size());
    for (const auto& [key, entries] : index.by_key) {
        if (!key.msgid.empty()) keys.push_back(key);
    }
    return keys;
}

std::map<std::string, LocaleStats> compute_locale_stats(const CatalogIndex& index,
                                                        const std::vector<CatalogKey>& keys) {
    std::vector<std::string_view> locales(index.locales.begin(), index.locales.end());
    std::unordered_map<std::string_view, std::size_t> slot_of;
    for (std::size_t i = 0; i < locales.size(); ++i) slot_of.emplace(locales[i], i);

    std::vector<LocaleStats> counts(locales.size());
    // decided_at[slot] == key number + 1 once that locale's entry for the key was taken.
    std::vector<std::size_t> decided_at(locales.size(), 0);
    // For each key, the first non-obsolete entry of a locale decides it, and later entries of that
    // locale are skipped. Entries of locales missing from index.locales are ignored, and the scan
    // stops once every locale has decided.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        std::size_t decided = 0;
        for (const CatalogEntry& entry : index.get(keys[k])) {
            if (entry.obsolete) continue;
            auto slot = slot_of.find(entry.locale);
            if (slot == slot_of.end() || decided_at[slot->second] == k + 1) continue;
            decided_at[slot->second] = k + 1;
            ++decided;
            LocaleStats& stats = counts[slot->second];
            if (entry.fuzzy) {
                ++stats.fuzzy;
            } else if (has_non_empty_form(entry)) {
                ++stats.translated;
            } else {
                ++stats.missing;
            }
            if (decided == locales.size()) break;
        }
    }
    // `missing` is recomputed from the total, so a locale with no entry at all for a key counts
    // that key as missing; e.g. 10 keys with 6 translated and 1 fuzzy give 3 missing.
    std::map<std::string, LocaleStats> rows;
    for (std::size_t i = 0; i < locales.size(); ++i) {
        LocaleStats stats = counts[i];
        stats.total = keys.size();
        stats.missing = stats.total - stats.translated - stats.fuzzy;
        rows.emplace(std::string(locales[i]), stats);
    }
    return rows;
}

// No keys means 100%. For example, t = 1 and n = 8 give (200 + 8) / 16 = 13, so 12.5 rounds up;
// the 128-bit arithmetic keeps 200 t from overflowing.
std::uint32_t stats_percentage(const LocaleStats& stats) {
    if (stats.total == 0) return 100;
    // round(100 * t / n) with halves up, in integers: floor((200 t + n) / 2n).
    // t <= n, so the value is at most 100.
    const unsigned __int128 numerator = static_cast<unsigned __int128>(stats.translated) * 200 + stats.total;
    const unsigned __int128 denominator = static_cast<unsigned __int128>(stats.total) * 2;
    return static_cast<std::uint32_t>(std::min<unsigned __int128>(numerator / denominator, 0xFFFFFFFFu));
}

// The columns are padded to 8, 8, 10, 5 and 7 characters, with locale names left-aligned and the
// counts right-aligned, to line up under kStatsTableHeader.
std::string write_stats_table(const std::map<std::string, LocaleStats>& rows) {
    std::string out(kStatsTableHeader);
    for (const auto& [locale, stats] : rows) {
        // A locale is a directory's name, which may hold anything but "/".
        out += pad(escape_control_chars(locale), 8, false);
        out += ' ';
        out += pad(fmt::format("{}", stats.total), 8, true);
        out += "   ";
        out += pad(fmt::format("{} ({}%)", stats.translated, stats_percentage(stats)), 10, true);
        out += "   ";
        out += pad(fmt::format("{}", stats.fuzzy), 5, true);
        out += "   ";
        out += pad(fmt::format("{}", stats.missing), 7, true);
        out += '\n';
    }
    return out;
}

// Each row has two spaces of indent and no trailing comma or newline; write_stats_json adds the
// separators.
std::string write_stats_json_row(std::string_view locale, const LocaleStats& stats) {
    return fmt::format(
        "  {{\"locale\":\"{}\",\"total\":{},\"translated\":{},\"translated_pct\":{},\"fuzzy\":{},\"missing\":{}}}",
        json_escape(locale), stats.total, stats.translated, stats_percentage(stats), stats.fuzzy, stats.missing);
}

// With no rows the output is "[]\n"; otherwise each row sits on its own line, separated by ",\n",
// with the closing bracket on a line of its own.
std::string write_stats_json(const std::map<std::string, LocaleStats>& rows) {
    if (rows.empty()) return "[]\n";
    std::string out = "[\n";
    bool first = true;
    for (const auto& [locale, stats] : rows) {
        if (!first) out += ",\n";
        first = false;
        out += write_stats_json_row(locale, stats);
    }
    out += "\n]\n";
    return out;
}

}  // namespace vorlane
