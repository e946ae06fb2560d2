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
// Besides, every directory that held catalogs earlier in the session
// (server/catalog_places.h) is followed after it is gone: the nearest
// directory on the way to it that is still there is watched for the one
// entry that leads on, and the directories above that one up to the root
// for their own loss alone, so that its return starts a walk and nothing
// else there does. The workspace root gone, the folder above it is watched
// for the root's own name alone: its siblings there count for nothing.
//
// The number of watches grows with the directories that hold or held
// catalogs and with the folders at the root, not with the size of the
// workspace; a folder that went with many of them below takes their watches
// down to one. A catalog written later into a folder of none of these kinds
// (deeper below the root, where none ever was) is not seen until a folder
// event makes the watcher walk the workspace again.
#include <filesystem>
#include <vector>

#include "config/config.h"
#include "util/file_watcher.h"

namespace vorlane {

// The locale directories the configuration names, or the conventional places
// (at the root and in each top-level package), whether or not they exist.
std::vector<std::filesystem::path> expected_locale_dirs(const std::filesystem::path& root, const Config& config);

// The watches for `catalogs` (found by the workspace walk), the expected
// locale directories and `places` (directories that held catalogs; those
// outside the workspace are left out), as the disk is now (directories are
// not followed through links, as the walk does not follow them). Each
// directory once, by path component.
std::vector<DirectoryWatch> plan_catalog_watches(const std::filesystem::path& root,
                                                 const std::vector<std::filesystem::path>& expected_locale_dirs,
                                                 const std::vector<std::filesystem::path>& catalogs,
                                                 const std::vector<std::filesystem::path>& places = {});

}  // namespace vorlane
