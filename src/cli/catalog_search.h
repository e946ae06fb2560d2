#pragma once
// Where a command looked for catalogs, for the line that says it found none.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vorlane {

// "the configured locale_dirs (A, B)" when `configured` (the directories as
// resolved), else the conventional directories found ("A, B"), else
// "locales, locale or translations at ROOT or in its top-level packages".
// Every path with its control characters escaped.
std::string catalog_search_places(const std::filesystem::path& root,
                                  const std::vector<std::filesystem::path>& locale_dirs, bool configured);

// For a search that found `catalogs` ".po" and `templates` ".pot" files in
// `places` (as catalog_search_places gives them) of which none could be
// loaded: "the catalog found in PLACES could not be loaded", or "none of the
// N catalogs found in PLACES could be loaded" ("templates", "catalogs and
// templates" as found).
std::string unloaded_catalogs_sentence(const std::string& places, std::size_t catalogs, std::size_t templates);

// The advice that goes with a search of the conventional places.
inline constexpr const char* kSetLocaleDirsAdvice =
    "Set `locale_dirs` in vorlane.toml to the directories that hold the catalogs.";

}  // namespace vorlane
