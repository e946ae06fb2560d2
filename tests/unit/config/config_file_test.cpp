/*
 * Checks that read_config_file returns text only for regular files, following symlinks. Devices,
 * FIFOs, directories, oversized files and missing paths become error values instead of being read
 * or blocking. Each refusal is compared against an exact errno and message pair.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

TEST(ReadConfigFile, ReadsOnlyRegularFilesOfBoundedSize) {
    TempDir dir;
    dir.write("babel.cfg", "[python: **.py]\n");
    std::filesystem::create_symlink("babel.cfg", dir.path() / "linked.cfg");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.cfg");  // would never end
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.cfg").c_str(), 0600), 0);  // would block without a writer
    dir.mkdir("dir.cfg");
    // Sparse: its size is past the bound without writing it.
    const std::filesystem::path large = dir.write("large.cfg", "");
    // One byte past kMaxConfigFileBytes is enough to be refused on size alone.
    std::filesystem::resize_file(large, kMaxConfigFileBytes + 1);

    EXPECT_EQ(*read_config_file(dir.path() / "babel.cfg"), "[python: **.py]\n");
    EXPECT_EQ(*read_config_file(dir.path() / "linked.cfg"), "[python: **.py]\n");

    // Errno 0 marks refusals the reader decides itself; a failure from the system, as for the
    // missing file, carries its errno and its text.
    const ConfigFileError not_regular{0, "not a regular file"};
    struct Case {
        const char* name;
        ConfigFileError expected;
    };
    const Case cases[] = {
        {"zero.cfg", not_regular},
        {"fifo.cfg", not_regular},
        {"dir.cfg", not_regular},
        {"large.cfg", {0, "larger than 16777216 bytes"}},
        {"missing.cfg", {ENOENT, "No such file or directory"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = read_config_file(dir.path() / c.name);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.expected);
    }
}

}  // namespace
}  // namespace vorlane
