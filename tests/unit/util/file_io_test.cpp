// Reads that remember which file they read, and writes that replace only that file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "test_support/temp_dir.h"
#include "test_support/unprivileged.h"
#include "util/file_io.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;

// Every entry below `root` (relative path → file bytes, "-> TARGET" for a
// link, "/" for a directory): what a refused write must leave as it found.
std::map<std::string, std::string> tree(const fs::path& root) {
    // A std::map keeps the entries sorted by relative path, so two snapshots compare equal
    // whatever order the directory iterator used.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        // The link test comes first so that a link is recorded by its target text, for example "->
        // real/de.po", and is not read through.
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "/";
        } else {
            // value() throws if the file cannot be read, which ends the test instead of giving a
            // wrong snapshot.
            entries[name] = read_file(entry.path()).value();
        }
    }
    return entries;
}

struct stat status_of(const fs::path& path) {
    // lstat reports a link itself rather than the file it names.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

TEST(CheckedWrite, UnchangedFileIsReplacedKeepingItsMode) {
    TempDir dir;
    const fs::path file = dir.write("de.po", "old");
    ::chmod(file.c_str(), 0640);
    auto read = read_file_with_identity(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->bytes, "old");
    EXPECT_FALSE(read->identity.link);

    // The identity from the read is what lets the write refuse a path that now names something
    // else.
    auto written = write_file_atomic(file, "new", read->identity);
    ASSERT_TRUE(written) << written.error().message;
    // An exact tree with only de.po shows that nothing else, such as a temporary file, is left in
    // the directory.
    EXPECT_EQ(tree(dir.path()), (std::map<std::string, std::string>{{"de.po", "new"}}));  // no temporary left
    EXPECT_EQ(status_of(file).st_mode & 07777, 0640u);
    // A different inode shows that a new file was renamed into place, not that the old one was
    // rewritten.
    EXPECT_NE(status_of(file).st_ino, read->identity.inode);  // replaced whole, not rewritten in place
}

TEST(CheckedWrite, FileReadThroughALinkIsReplacedAndTheLinkStays) {
    TempDir dir;
    const fs::path file = dir.write("real/de.po", "old");
    // A relative link target is resolved against the link's own directory, so "real/de.po" names
    // the file written above.
    fs::create_symlink("real/de.po", dir.path() / "de.po");
    auto read = read_file_with_identity(dir.path() / "de.po");
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(read->identity.link);
    EXPECT_EQ(read->identity.link->target, fs::canonical(file));

    ASSERT_TRUE(write_file_atomic(dir.path() / "de.po", "new", read->identity));
    // The link is still a link and only its target holds the new bytes.
    EXPECT_EQ(tree(dir.path()),
              (std::map<std::string, std::string>{{"de.po", "-> real/de.po"}, {"real", "/"}, {"real/de.po", "new"}}));
}

// Between the read and the write something else takes the path; the write
// must then change nothing at all, neither the path nor what it names now.
TEST(CheckedWrite, PathNamingAnotherFileIsRefused) {
    struct Case {
        std::string name;
        std::string read_as;  // the path that is read and written, below the directory
        std::function<void(const fs::path& dir)> change;
    };
    const std::vector<Case> cases = {
        {"symbolic link swapped in", "de.po",
         [](const fs::path& dir) {
             // The link is made under a temporary name and renamed over de.po, so the path changes
             // in one step, as another program's save would.
             fs::create_symlink(dir / "outside.po", dir / "swap");
             fs::rename(dir / "swap", dir / "de.po");
         }},
        {"another file renamed over it", "de.po",
         [](const fs::path& dir) {
             std::ofstream(dir / "other") << "saved meanwhile";
             fs::rename(dir / "other", dir / "de.po");
         }},
        {"removed", "de.po", [](const fs::path& dir) { fs::remove(dir / "de.po"); }},
        {"directory put in its place", "de.po",
         [](const fs::path& dir) {
             fs::remove(dir / "de.po");
             fs::create_directory(dir / "de.po");
         }},
        {"link read, then pointed elsewhere", "link.po",
         [](const fs::path& dir) {
             fs::create_symlink(dir / "outside.po", dir / "swap");
             fs::rename(dir / "swap", dir / "link.po");
         }},
        {"link read, then its target replaced", "link.po",
         [](const fs::path& dir) {
             // link.po itself is left alone, but the file it names is now a different one.
             std::ofstream(dir / "other") << "saved meanwhile";
             fs::rename(dir / "other", dir / "de.po");
         }},
        {"link read, then replaced by the file it named", "link.po",
         [](const fs::path& dir) { fs::rename(dir / "de.po", dir / "link.po"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh directory, so no change carries over into the next case.
        TempDir dir;
        dir.write("de.po", "checked");
        dir.write("outside.po", "not ours");
        fs::create_symlink("de.po", dir.path() / "link.po");
        auto read = read_file_with_identity(dir.path() / c.read_as);
        ASSERT_TRUE(read) << read.error();
        c.change(dir.path());
        // The snapshot is taken after the change, so the refused write must leave exactly this
        // state.
        const auto before = tree(dir.path());

        auto written = write_file_atomic(dir.path() / c.read_as, "fixed", read->identity);
        ASSERT_FALSE(written);
        // `replaced` sets this refusal apart from other failures, such as the refusal for lack of
        // permission below.
        EXPECT_TRUE(written.error().replaced);
        EXPECT_EQ(written.error().message, "the path no longer names the file that was read");
        EXPECT_EQ(tree(dir.path()), before);
    }
}

TEST(CheckedWrite, OwnerAndGroupAreKept) {
    TempDir dir;
    const fs::path file = dir.write("de.po", "old");
    uid_t owner = ::geteuid();
    gid_t group = ::getegid();
    // As root, the file can be given ids other than the test's own.
    if (::geteuid() == 0) {
        owner = 4242;
        group = 4343;
    } else {
        // Without root only a group of the user's other groups can show it.
        gid_t groups[64];
        // With more than 64 groups getgroups fails with -1, the loop does not run, and the test is
        // skipped.
        const int count = ::getgroups(64, groups);
        for (int i = 0; i < count; ++i) {
            if (groups[i] != group) {
                group = groups[i];
                break;
            }
        }
        if (group == ::getegid()) GTEST_SKIP() << "needs root or a second group";
    }
    ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
    ::chmod(file.c_str(), 0664);
    auto read = read_file_with_identity(file);
    ASSERT_TRUE(read);

    // The replacement file must take on the owner, group and mode of the file that was read.
    ASSERT_TRUE(write_file_atomic(file, "new", read->identity));
    const struct stat after = status_of(file);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(*read_file(file), "new");
}

TEST(CheckedWrite, FileOfAnotherUserIsNotTakenOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    TempDir dir;
    // Writable for everyone, directory included: only the owner stands in the way.
    ::chmod(dir.path().c_str(), 0777);
    const fs::path file = dir.write("de.po", "old");
    ::chmod(file.c_str(), 0666);
    // The child runs as a user that is not root. The file's mode lets it write, but it cannot make
    // root the owner of a new file, so the write is refused.
    EXPECT_TRUE(run_unprivileged([&] {
        auto read = read_file_with_identity(file);
        if (!read) return false;
        auto written = write_file_atomic(file, "new", read->identity);
        // The refusal is about permission, not about a changed path, so `replaced` stays false and
        // the message is the system's error text.
        return !written && !written.error().replaced && written.error().message == "Operation not permitted";
    }));
    EXPECT_EQ(*read_file(file), "old");
    EXPECT_EQ(status_of(file).st_uid, 0u);
    // One entry left means the refused write removed any temporary file it made.
    EXPECT_EQ(tree(dir.path()).size(), 1u);
}

TEST(ReadWithIdentity, OnlyRegularFilesAndWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.po").c_str(), 0644), 0);
    // No writer ever opens the pipe: a read that waited would hang here.
    auto pipe = read_file_with_identity(dir.path() / "pipe.po");
    // The pipe is refused as not being a regular file, and the call returns instead of blocking,
    // as the comment above requires.
    ASSERT_FALSE(pipe);
    EXPECT_EQ(pipe.error(), "not a regular file");
    auto directory = read_file_with_identity(dir.path());
    ASSERT_FALSE(directory);
    // Errors from the system come back as their error text, while the check for a regular file has
    // its own message.
    EXPECT_EQ(directory.error(), "Is a directory");
    EXPECT_FALSE(read_file_with_identity(dir.path() / "missing.po"));
}

TEST(ReadWithIdentity, SameFileSameIdentity) {
    TempDir dir;
    const fs::path file = dir.write("de.po", "one");
    const FileIdentity first = read_file_with_identity(file)->identity;
    // Reading twice gives the same identity, and identify_file gives the same identity without
    // returning the bytes.
    EXPECT_EQ(read_file_with_identity(file)->identity, first);
    EXPECT_EQ(identify_file(file).value(), first);
    // Edited in place: the same file.
    std::ofstream(file, std::ios::app) << "two";
    // Appending keeps the same file, so the identity is unchanged.
    EXPECT_EQ(read_file_with_identity(file)->identity, first);
    // Saved as a new file over it: another.
    dir.write("new.po", "one");
    fs::rename(dir.path() / "new.po", file);
    // Renaming a new file over the path gives another inode, so the identity changes.
    EXPECT_NE(read_file_with_identity(file)->identity, first);
}

}  // namespace
}  // namespace vorlane
