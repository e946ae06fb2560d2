#pragma once
// What the own catalog watcher watches: enough to see every change of the
// catalog list that the workspace walk would find, without watching the
// whole workspace. Each expected locale directory that is there, with
// everything below it (new locales appear there); the workspace root's own
// entries (its configuration files) and those of each folder right below it
// but hidden ones (a template extracted into `babel/` later); every other
// directory holding a catalog, for its own entries; and every directory
// between one of those (or an expected locale directory that is not there
// yet) and the root, for its own entries, so that a folder that appears, is
// deleted or is moved on the way is seen. Only what lies in the workspace:
// catalogs elsewhere are not loaded.
//
// The number of watches grows with the directories that hold catalogs and
// with the folders at the root, not with the size of the workspace. A catalog
// written later into a folder of none of these kinds (deeper below the root,
// where none was) is not seen until a folder event makes the watcher walk
// the workspace again.
#include <filesystem>
#include <vector>

#include "config/config.h"
#include "util/file_watcher.h"

namespace vorlane {

// The locale directories the configuration names, or the conventional places
// (at the root and in each top-level package), whether or not they exist.
std::vector<std::filesystem::path> expected_locale_dirs(const std::filesystem::path& root, const Config& config);

// The watches for `catalogs` (found by the workspace walk) and the expected
// locale directories, as the disk is now (directories are not followed
// through links, as the walk does not follow them). Each directory once, by
// path component; recursive entries first.
std::vector<DirectoryWatch> plan_catalog_watches(const std::filesystem::path& root,
                                                 const std::vector<std::filesystem::path>& expected_locale_dirs,
                                                 const std::vector<std::filesystem::path>& catalogs);

}  // namespace vorlane
