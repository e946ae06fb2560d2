#pragma once
// The ".po" files a project keeps outside the layout catalogs are read in
// (<locale>/LC_MESSAGES/<domain>.po in a locale directory, as gettext and
// pybabel lay them out): they are found where catalogs are looked for but
// never read, so the user is told instead of seeing no catalog at all.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vorlane {

// ".po" files not read, counted by the directory they are told under.
struct UnreadCatalogs {
    std::filesystem::path directory;
    std::size_t count = 0;
    // `directory` is one of the locale directories (else a file's own directory).
    bool in_locale_dir = false;
};

// The ".po" files of `found` for which catalog_locale_domain gives none,
// each counted once (however often `found` lists it), under the first of
// `locale_dirs` that holds it (compared component by component), else under
// its own directory. Directories in the order their first file comes in
// `found`. Pure: no file access.
std::vector<UnreadCatalogs> unread_catalogs(const std::vector<std::filesystem::path>& found,
                                            const std::vector<std::filesystem::path>& locale_dirs);

// How many files the groups count in all.
std::size_t unread_catalog_count(const std::vector<UnreadCatalogs>& groups);

// "DIR holds N .po files that are not read: vorlane reads a catalog only as
// <locale>/LC_MESSAGES/<domain>.po in a locale directory", DIR with its
// control characters escaped.
std::string describe_unread_catalogs(const UnreadCatalogs& unread);

}  // namespace vorlane
