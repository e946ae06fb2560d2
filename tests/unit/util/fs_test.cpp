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

namespace vorlane {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> walk_names(const fs::path& root, const WalkDirectoryFilter& filter) {
    std::vector<std::string> names;
    walk_directory(root, filter, [&](const WalkEntry& e) {
        std::string rel = e.path.lexically_relative(root).string();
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

    auto names = walk_names(dir.path(), [](const fs::path& d) { return d.filename() != "skip"; });
    std::vector<std::string> want = {"./", "a/",   "a/link_to_b@", "a/link_to_x@", "a/x.txt",
                                     "b/", "b/c/", "b/c/d/",       "b/c/d/e/",     "b/c/d/e/z.txt"};
    EXPECT_EQ(names, want);

    // A starting point that is a link is followed.
    auto through_link = walk_names(dir.path() / "a/link_to_b", nullptr);
    EXPECT_EQ(through_link, (std::vector<std::string>{"./", "c/", "c/d/", "c/d/e/", "c/d/e/z.txt"}));

    // The filter applies to the starting directory too.
    EXPECT_TRUE(walk_names(dir.path() / "a/skip", [](const fs::path& d) { return d.filename() != "skip"; }).empty());
}

TEST(FsWalk, UnreadableDirectoryIsSkippedAndWalkGoesOn) {
    TempDir dir;
    dir.write("locked/secret.txt", "");
    dir.write("open/file.txt", "");
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.path() / "open", fs::perms::all);
    fs::permissions(dir.path() / "locked", fs::perms::none);
    bool ok = run_unprivileged([&] {
        auto names = walk_names(dir.path(), nullptr);
        bool saw_open = std::find(names.begin(), names.end(), "open/file.txt") != names.end();
        bool saw_locked_dir = std::find(names.begin(), names.end(), "locked/") != names.end();
        bool saw_secret = std::find(names.begin(), names.end(), "locked/secret.txt") != names.end();
        return saw_open && saw_locked_dir && !saw_secret;
    });
    fs::permissions(dir.path() / "locked", fs::perms::owner_all);
    EXPECT_TRUE(ok);
}

TEST(FsWalk, MissingRootAndFileRoot) {
    TempDir dir;
    dir.write("f.txt", "x");
    EXPECT_TRUE(walk_names(dir.path() / "missing", nullptr).empty());
    std::vector<fs::path> seen;
    walk_files(dir.path() / "f.txt", nullptr, [&](const fs::path& p) { seen.push_back(p); });
    EXPECT_EQ(seen.size(), 1u);
}

TEST(FileIo, ReadFile) {
    TempDir dir;
    dir.write("bin", std::string("a\0b\xFF", 4));
    auto ok = read_file(dir.path() / "bin");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, std::string("a\0b\xFF", 4));
    auto missing = read_file(dir.path() / "nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
    EXPECT_FALSE(read_file(dir.path()));
}

TEST(FileIo, AtomicWriteKeepsModeAndLink) {
    TempDir dir;
    fs::path file = dir.write("real.po", "old");
    ::chmod(file.c_str(), 0640);
    fs::create_symlink(file, dir.path() / "link.po");
    ASSERT_TRUE(write_file_atomic(dir.path() / "link.po", "new"));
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
    auto refused = write_file_atomic(file, "lost");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Permission denied");
    EXPECT_EQ(*read_file(file), "keep");
    EXPECT_FALSE(write_file_atomic(dir.path() / "no/such/dir.po", "x"));
}

}  // namespace
}  // namespace vorlane
