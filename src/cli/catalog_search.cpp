/*
 * Builds the wording for where a command looked for catalogs and for a search whose files all
 * failed to load. Every path it names has its control characters escaped before it is written.
 */
#include "cli/catalog_search.h"

#include <fmt/format.h>

#include "config/project_root.h"
#include "util/control_escape.h"

namespace vorlane {

namespace {

std::string shown(const std::filesystem::path& path) { return escape_control_chars(path.native()); }

}  // namespace

std::string catalog_search_places(const std::filesystem::path& root,
                                  const std::vector<std::filesystem::path>& locale_dirs, bool configured) {
    // Only an unconfigured search that found no conventional directory names the three default
    // names; a configured list that resolved to nothing still takes the configured wording, e.g.
    // "the configured locale_dirs ()".
    if (!configured && locale_dirs.empty()) {
        return fmt::format("{}, {} or {} at {} or in its top-level packages", DEFAULT_LOCALE_DIRS[0],
                           DEFAULT_LOCALE_DIRS[1], DEFAULT_LOCALE_DIRS[2], shown(root));
    }
    std::string places;
    for (const std::filesystem::path& directory : locale_dirs) {
        if (!places.empty()) places += ", ";
        places += shown(directory);
    }
    return configured ? fmt::format("the configured locale_dirs ({})", places) : places;
}

std::string unloaded_catalogs_sentence(const std::string& places, std::size_t catalogs, std::size_t templates) {
    const std::size_t total = catalogs + templates;
    // The total counts both kinds, so a single file takes the singular: catalogs 0 and templates 1
    // gives "the template found in PLACES could not be loaded".
    if (total == 1) {
        return fmt::format("the {} found in {} could not be loaded", catalogs == 1 ? "catalog" : "template", places);
    }
    const char* files = templates == 0 ? "catalogs" : catalogs == 0 ? "templates" : "catalogs and templates";
    return fmt::format("none of the {} {} found in {} could be loaded", total, files, places);
}

}  // namespace vorlane
