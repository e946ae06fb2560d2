#pragma once
// Where a command looked for catalogs, for the line that says it found none.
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

// The advice that goes with a search of the conventional places.
inline constexpr const char* kSetLocaleDirsAdvice =
    "Set `locale_dirs` in vorlane.toml to the directories that hold the catalogs.";

}  // namespace vorlane
