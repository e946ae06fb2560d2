/*
 * Checks write_in_place, which puts new bytes into the file a path names, provided that file still
 * has the device and inode the caller saw earlier; otherwise the call refuses. status_of uses
 * lstat, so a link at the path is described itself rather than its target. The first test shows
 * the inode, the mode and any hard links stay the same, and that an optional timespec sets the
 * modification time. The second test swaps the path's occupant four ways and requires a refusal
 * flagged replaced that leaves the newcomer's bytes alone.
 */
#include "util/in_place_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "test_support/file_bytes.h"
#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

struct stat status_of(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

TEST(WriteInPlace, WritesIntoTheSameFileWhileThePathStillNamesIt) {
    TempDir dir;
    // The old text is longer than "short", so reading back exactly "short" also proves the file
    // was truncated, not just overwritten at its start.
    const std::filesystem::path path = dir.write("file", "a longer text than the new one");
    const std::filesystem::path second = dir.path() / "second";
    // The hard link sees the new bytes only if the same inode was written.
    std::filesystem::create_hard_link(path, second);
    ::chmod(path.c_str(), 0640);
    const struct stat before = status_of(path);
    const timespec modified{1000000000, 5};

    ASSERT_TRUE(write_in_place(path, before.st_dev, before.st_ino, "short", modified));
    EXPECT_EQ(slurp(path), "short");
    EXPECT_EQ(slurp(second), "short");
    const struct stat after = status_of(path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_mtim.tv_sec, modified.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, modified.tv_nsec);

    // Growing to 200000 bytes checks a larger write through the same inode. No timestamp is passed
    // this time.
    ASSERT_TRUE(write_in_place(path, before.st_dev, before.st_ino, std::string(200000, 'x')));
    EXPECT_EQ(slurp(second), std::string(200000, 'x'));
}

TEST(WriteInPlace, RefusesWhateverNowHasThePath) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&, const std::filesystem::path&)> put;
    };
    const std::vector<Case> cases = {
        {"another file renamed over it",
         [](const TempDir& dir, const std::filesystem::path& path) {
             std::filesystem::rename(dir.write("incoming", "theirs"), path);
         }},
        {"a link to another file",
         [](const TempDir& dir, const std::filesystem::path& path) {
             std::filesystem::remove(path);
             std::filesystem::create_symlink(dir.write("target", "theirs"), path);
         }},
        {"a pipe",
         [](const TempDir&, const std::filesystem::path& path) {
             std::filesystem::remove(path);
             ::mkfifo(path.c_str(), 0644);
         }},
        {"nothing", [](const TempDir&, const std::filesystem::path& path) { std::filesystem::remove(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path path = dir.write("file", "mine");
        const struct stat before = status_of(path);
        c.put(dir, path);
        // before was taken before put changed the path, so its device and inode no longer match
        // whatever now sits there.
        const auto written = write_in_place(path, before.st_dev, before.st_ino, "old bytes");
        ASSERT_FALSE(written);
        EXPECT_TRUE(written.error().replaced);
        // Whichever helper file a case created must still read "theirs". After the rename,
        // "incoming" no longer exists and is skipped.
        for (const char* name : {"incoming", "target"}) {
            if (std::filesystem::exists(dir.path() / name)) {
                EXPECT_EQ(slurp(dir.path() / name), "theirs");
            }
        }
        if (std::filesystem::is_regular_file(path)) {
            EXPECT_EQ(slurp(path), "theirs");
        }
    }
}

}  // namespace
}  // namespace vorlane
