/*
 * Tests UnnamedFile, which stores appended strings in a file that never shows up in its directory
 * and reads them back by the Span each append returns.
 */
#include "util/unnamed_file.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

TEST(UnnamedFile, KeepsWhatIsAppendedWithoutAName) {
    TempDir dir;
    Result<UnnamedFile> file = UnnamedFile::create(dir.path());
    ASSERT_TRUE(file) << file.error();
    Result<UnnamedFile::Span> first = file->append("first");
    Result<UnnamedFile::Span> empty = file->append("");
    Result<UnnamedFile::Span> second = file->append(std::string(100000, 'x'));
    ASSERT_TRUE(first && empty && second);
    EXPECT_EQ(*file->read(*first), "first");
    EXPECT_EQ(*file->read(*empty), "");
    EXPECT_EQ(*file->read(*second), std::string(100000, 'x'));
    // A span reaching past the written data is refused.
    EXPECT_FALSE(file->read(UnnamedFile::Span{5, 200000}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // create fails when the directory does not exist.
    EXPECT_FALSE(UnnamedFile::create(dir.path() / "missing"));
}

}  // namespace
}  // namespace vorlane
