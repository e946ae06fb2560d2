#pragma once
// Per-locale translation coverage: which messages count, how each locale
// stands on them, and the two ways of printing it (an aligned table, JSON
// rows). Pure functions over a built index.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/catalog_key.h"

namespace vorlane {

struct LocaleStats {
    std::uint64_t total = 0;
    std::uint64_t translated = 0;
    std::uint64_t fuzzy = 0;
    std::uint64_t missing = 0;
    friend bool operator==(const LocaleStats&, const LocaleStats&) = default;
};

// The messages every locale is measured against: the keys of the templates
// when there is any template entry, else every key with a catalog entry
// (obsolete ones included); each key once, the header never.
std::vector<CatalogKey> collect_stats_keys(const CatalogIndex& index);

// The counts of every locale of the index, by locale in byte order. For each
// key, a locale's first entry that is not obsolete decides: fuzzy counts as
// fuzzy, a non-empty form as translated; no entry or only empty forms as
// missing.
std::map<std::string, LocaleStats> compute_locale_stats(const CatalogIndex& index, const std::vector<CatalogKey>& keys);

// The translated share in whole percent, rounded to nearest with halves
// going up; 100 for an empty key set.
std::uint32_t stats_percentage(const LocaleStats& stats);

inline constexpr std::string_view kStatsTableHeader = "Locale   Messages   Translated   Fuzzy   Missing\n";

// The header line and one aligned line per locale.
std::string write_stats_table(const std::map<std::string, LocaleStats>& rows);

// `  {"locale":"de","total":2,...}` without a line break.
std::string write_stats_json_row(std::string_view locale, const LocaleStats& stats);

// "[", the rows joined by ",\n", "]"; "[]" without rows. Ends with a newline.
std::string write_stats_json(const std::map<std::string, LocaleStats>& rows);

}  // namespace vorlane
