/*
 * Sorts found .po files that do not fit the catalog layout into groups and counts them: a file
 * under one of the locale directories joins that directory's group, and any other file joins its
 * own parent directory's group. Groups keep the order in which each was first met. The total count
 * and a message for one group are built from that list.
 */
#include "analysis/catalog_layout.h"

#include <fmt/format.h>

#include <map>
#include <set>
#include <utility>

#include "catalog/discovery.h"
#include "util/control_escape.h"
#include "util/file_kind.h"
#include "util/path_key.h"

namespace vorlane {

std::vector<UnreadCatalogs> unread_catalogs(const std::vector<std::filesystem::path>& found,
                                            const std::vector<std::filesystem::path>& locale_dirs) {
    std::vector<UnreadCatalogs> groups;
    std::set<PathKey> counted;
    std::map<std::pair<bool, PathKey>, std::size_t> slot_of;
    for (const std::filesystem::path& file : found) {
        if (file_extension(file) != "po" || catalog_locale_domain(file)) continue;
        // A file found twice under spellings with the same PathKey is counted once.
        if (!counted.insert(PathKey(file)).second) continue;
        UnreadCatalogs where{file.parent_path(), 0, false};
        // The first matching entry of locale_dirs wins when they nest.
        for (const std::filesystem::path& directory : locale_dirs) {
            if (is_same_or_below(file, directory)) {
                where = UnreadCatalogs{directory, 0, true};
                break;
            }
        }
        // The key holds the in_locale_dir flag as well, so a locale directory and a plain parent
        // of the same path stay separate groups.
        const auto [slot, inserted] =
            slot_of.try_emplace(std::pair(where.in_locale_dir, PathKey(where.directory)), groups.size());
        if (inserted) groups.push_back(std::move(where));
        ++groups[slot->second].count;
    }
    return groups;
}

std::size_t unread_catalog_count(const std::vector<UnreadCatalogs>& groups) {
    std::size_t count = 0;
    for (const UnreadCatalogs& group : groups) count += group.count;
    return count;
}

std::string describe_unread_catalogs(const UnreadCatalogs& unread) {
    return fmt::format(
        "{} holds {} .po {} not read: vorlane reads a catalog only as <locale>/LC_MESSAGES/<domain>.po in a "
        "locale directory",
        escape_control_chars(unread.directory.native()), unread.count,
        unread.count == 1 ? "file that is" : "files that are");
}

}  // namespace vorlane
