/*
 * Exercises the directory walker, the walk-reachability check and the whole-file read and atomic
 * write helpers against real files under a TempDir. walk_names turns each walk into a sorted list
 * of root-relative names, with a trailing @ for links and / for directories, so one vector
 * comparison checks both which entries were visited and what kind each was reported as. The reach
 * test checks every true answer of walk_reaches against an actual walk_directory run, so the two
 * must agree on both path and entry kind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "test_support/unprivileged.h"
#include "util/file_io.h"
#include "util/fs_walk.h"
#include "util/path_key.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;

// Sorting makes the comparison independent of the order in which walk_directory reports entries.
// The root itself comes out as "./" because lexically_relative of the root to itself is ".".
std::vector<std::string> walk_names(const fs::path& root, const WalkDirectoryFilter& filter) {
    std::vector<std::string> names;
    walk_directory(root, filter, [&](const WalkEntry& e) {
        std::string rel = e.path.lexically_relative(root).string();
        // Only links and directories get a suffix, so a plain file appears bare, as "a/x.txt"
        // does.
        if (e.kind == WalkEntryKind::Symlink) rel += "@";
        if (e.kind == WalkEntryKind::Directory) rel += "/";
        names.push_back(rel);
    });
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FsWalk, WalksWithoutFollowingLinksAndHonoursFilter) {
    TempDir dir;
    dir.write("a/x.txt", "");
    dir.write("a/skip/deep/y.txt", "");
    dir.write("b/c/d/e/z.txt", "");
    fs::create_directory_symlink(dir.path() / "b", dir.path() / "a/link_to_b");
    fs::create_symlink(dir.path() / "a/x.txt", dir.path() / "a/link_to_x");

    // The filter is given each directory path. Returning false for "skip" keeps a/skip and
    // everything under it out of the list, including a/skip itself.
    auto names = walk_names(dir.path(), [](const fs::path& d) { return d.filename() != "skip"; });
    // Neither link is entered: link_to_b shows only as a link, and b's contents appear once, under
    // b/.
    std::vector<std::string> want = {"./", "a/",   "a/link_to_b@", "a/link_to_x@", "a/x.txt",
                                     "b/", "b/c/", "b/c/d/",       "b/c/d/e/",     "b/c/d/e/z.txt"};
    EXPECT_EQ(names, want);

    // A starting point that is a link is followed.
    auto through_link = walk_names(dir.path() / "a/link_to_b", nullptr);
    // When the root is a link, names are relative to the link path, so b's contents appear without
    // the b/ prefix.
    EXPECT_EQ(through_link, (std::vector<std::string>{"./", "c/", "c/d/", "c/d/e/", "c/d/e/z.txt"}));

    // The filter applies to the starting directory too.
    EXPECT_TRUE(walk_names(dir.path() / "a/skip", [](const fs::path& d) { return d.filename() != "skip"; }).empty());
}

TEST(FsWalk, UnreadableDirectoryIsSkippedAndWalkGoesOn) {
    TempDir dir;
    dir.write("locked/secret.txt", "");
    dir.write("open/file.txt", "");
    // The root and open/ get full permissions so that locked/ is the only directory the
    // unprivileged walk cannot read.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.path() / "open", fs::perms::all);
    fs::permissions(dir.path() / "locked", fs::perms::none);
    // The walk runs inside run_unprivileged and reports back a single bool, because permission
    // bits do not stop a root process from reading locked/.
    bool ok = run_unprivileged([&] {
        auto names = walk_names(dir.path(), nullptr);
        bool saw_open = std::find(names.begin(), names.end(), "open/file.txt") != names.end();
        bool saw_locked_dir = std::find(names.begin(), names.end(), "locked/") != names.end();
        bool saw_secret = std::find(names.begin(), names.end(), "locked/secret.txt") != names.end();
        // locked/ itself must still be listed. Only its contents are lost, and the walk goes on to
        // reach open/file.txt.
        return saw_open && saw_locked_dir && !saw_secret;
    });
    // Permissions are restored before the EXPECT so that the directory's contents can be removed
    // afterwards, whatever the outcome.
    fs::permissions(dir.path() / "locked", fs::perms::owner_all);
    EXPECT_TRUE(ok);
}

TEST(FsWalk, MissingRootAndFileRoot) {
    TempDir dir;
    dir.write("f.txt", "x");
    // A missing root yields no entries at all, not even "./".
    EXPECT_TRUE(walk_names(dir.path() / "missing", nullptr).empty());
    std::vector<fs::path> seen;
    // walk_files on a root that is a regular file reports exactly that one file.
    walk_files(dir.path() / "f.txt", nullptr, [&](const fs::path& p) { seen.push_back(p); });
    EXPECT_EQ(seen.size(), 1u);
}

// What the walk from a root would visit, told for one path without walking.
TEST(FsWalk, ReachesWhatTheWalkVisits) {
    TempDir dir;
    const fs::path root = dir.mkdir("ws");
    dir.write("ws/locales/de/LC_MESSAGES/messages.po", "");
    dir.write("other/locales/fr/LC_MESSAGES/messages.po", "");
    // Three links are set up: a directory link inside ws, a file link inside ws, and ws_link
    // outside ws pointing at it, so that a root which is itself a link can be checked.
    fs::create_directory_symlink(dir.path() / "other", root / "linked");
    fs::create_symlink(dir.path() / "other/locales/fr/LC_MESSAGES/messages.po", root / "locales/linked.po");
    fs::create_directory_symlink(root, dir.path() / "ws_link");
    // Collects the full path string and kind of every entry from an unfiltered walk, for the
    // cross-check below.
    const auto walked = [](const fs::path& start) {
        std::vector<std::pair<std::string, WalkEntryKind>> entries;
        walk_directory(start, nullptr, [&](const WalkEntry& e) { entries.emplace_back(e.path.string(), e.kind); });
        return entries;
    };
    constexpr WalkEntryKind kFile = WalkEntryKind::File;
    constexpr WalkEntryKind kDir = WalkEntryKind::Directory;
    const struct {
        fs::path root;
        fs::path path;
        WalkEntryKind kind;
        // The answer walk_reaches must give. Each true case is also looked for in a real walk from
        // that case's root.
        bool reached;
    } cases[] = {
        {root, root, kDir, true},
        {root, root, kFile, false},
        {root, root / "locales/de", kDir, true},
        {root, root / "locales//de/./LC_MESSAGES/messages.po", kFile, true},
        {root, root / "locales/de", kFile, false},
        {root, root / "locales/de/LC_MESSAGES/messages.po", kDir, false},
        {root, root / "locales/fr", kDir, false},  // not there
        {root, root / "linked", kDir, false},  // a link is not entered
        {root, root / "linked/locales", kDir, false},  // nor what lies behind it
        {root, root / "linked/locales/fr/LC_MESSAGES/messages.po", kFile, false},
        {root, root / "locales/linked.po", kFile, false},  // a link is no file
        {root, root / "../other/locales", kDir, false},
        {root, root / "locales/../../other/locales", kDir, false},
        {root, dir.path() / "other/locales", kDir, false},  // outside
        {root, "/", kDir, false},
        {dir.path() / "ws_link", dir.path() / "ws_link/locales/de", kDir, true},  // the root is followed
    };
    for (const auto& c : cases) {
        // The path is streamed on failure because many cases share the same root and kind.
        EXPECT_EQ(walk_reaches(c.root, c.path, c.kind), c.reached) << c.path;
        // Where it says so, the walk itself does visit the path as that kind.
        if (c.reached) {
            // The walk is repeated for each true case from that case's own root, so the ws_link
            // case walks through the link.
            const auto entries = walked(c.root);
            const bool visited = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
                // The case spelled "locales//de/./LC_MESSAGES/messages.po" passes only if PathKey
                // treats it as equal to the clean path the walk reports.
                return PathKey(entry.first) == PathKey(c.path) && entry.second == c.kind;
            });
            EXPECT_TRUE(visited) << c.path;
        }
    }
}

TEST(FileIo, ReadFile) {
    TempDir dir;
    // The embedded NUL and the 0xFF byte show the read is byte-exact: it neither stops at NUL nor
    // decodes the bytes as text.
    dir.write("bin", std::string("a\0b\xFF", 4));
    auto ok = read_file(dir.path() / "bin");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, std::string("a\0b\xFF", 4));
    auto missing = read_file(dir.path() / "nope");
    ASSERT_FALSE(missing);
    // The error value carries the system's message text for a missing file.
    EXPECT_EQ(missing.error(), "No such file or directory");
    // A directory cannot be read as a file, so read_file on it fails.
    EXPECT_FALSE(read_file(dir.path()));
}

TEST(FileIo, AtomicWriteKeepsModeAndLink) {
    TempDir dir;
    fs::path file = dir.write("real.po", "old");
    ::chmod(file.c_str(), 0640);
    // The write below goes through link.po, which is a link to real.po.
    fs::create_symlink(file, dir.path() / "link.po");
    ASSERT_TRUE(write_file_atomic(dir.path() / "link.po", "new"));
    // The link must survive. The new bytes land in the target, and the target keeps its 0640 mode,
    // rather than a new file replacing the link.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.po"));
    EXPECT_EQ(*read_file(file), "new");
    struct stat info {};
    ::stat(file.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(FileIo, AtomicWriteRefusesReadOnlyFileAndMissingDirectory) {
    TempDir dir;
    fs::path file = dir.write("ro.po", "keep");
    ::chmod(file.c_str(), 0444);
    // A 0444 file is refused with the permission error, even though its directory is writable.
    auto refused = write_file_atomic(file, "lost");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Permission denied");
    // The refused write leaves the old content untouched.
    EXPECT_EQ(*read_file(file), "keep");
    // A missing parent directory is not created, so the write fails.
    EXPECT_FALSE(write_file_atomic(dir.path() / "no/such/dir.po", "x"));
}

}  // namespace
}  // namespace vorlane
