/*
 * Tests PathKey and the free path helpers, which compare paths part by part: repeated slashes, "."
 * parts and a trailing slash drop out, while ".." is kept as a literal part. The cases are tables
 * of spellings or of path and directory pairs.
 */
#include "util/path_key.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vorlane {
namespace {

TEST(PathKey, ComponentWiseEquality) {
    const char* same_as_a_b[] = {"a/b", "a//b", "a/./b", "a/b/", "./a/b"};
    std::unordered_set<PathKey> keys;
    for (const char* spelling : same_as_a_b) {
        EXPECT_EQ(PathKey(spelling), PathKey("a/b")) << spelling;
        keys.insert(PathKey(spelling));
    }
    // The five spellings collapse to one set element, which needs equal keys to hash alike, not
    // only to compare equal.
    EXPECT_EQ(keys.size(), 1u);
    // The root written with several slashes is one key, with one hash.
    std::unordered_set<PathKey> roots;
    for (const char* spelling : {"/", "//", "///", "/./"}) {
        EXPECT_EQ(PathKey(spelling), PathKey("/")) << spelling;
        roots.insert(PathKey(spelling));
    }
    EXPECT_EQ(roots.size(), 1u);
    EXPECT_NE(PathKey("/a/b"), PathKey("a/b"));
    EXPECT_NE(PathKey("a/../b"), PathKey("b"));  // ".." is not resolved
}

TEST(PathKey, OrderIsComponentWise) {
    // Byte-wise "a-c" < "a/b", but component-wise "a" < "a-c".
    EXPECT_LT(PathKey("a/b"), PathKey("a-c"));
    // Byte-wise "/de-AT" sorts before "/de/" because "-" is below "/"; compared by whole parts,
    // "de" is shorter than "de-AT" and comes first.
    EXPECT_TRUE(path_less("/x/de/messages.po", "/x/de-AT/messages.po"));
    EXPECT_LT(PathKey("/a"), PathKey("/a/b"));
}

TEST(PathKey, SameOrBelowComparesWholeComponents) {
    const struct {
        const char* path;
        const char* directory;
        bool below;
    } cases[] = {
        {"/p/src/a.py", "/p/src", true},
        {"/p//src/./a.py", "/p/src/", true},
        {"/p/src", "/p/src", true},
        {"/p/src2/a.py", "/p/src", false},
        {"/p", "/p/src", false},
        {"/p/src/a.py", "/", true},
        {"/p/locales/de/x.po", "/p/src", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_same_or_below(c.path, c.directory), c.below) << c.path << " " << c.directory;
}

TEST(PathKey, ComponentsWithinADirectory) {
    using Parts = std::vector<std::filesystem::path>;
    const struct {
        const char* path;
        const char* directory;
        std::optional<Parts> parts;
    } cases[] = {
        {"/p/locales/de/LC_MESSAGES", "/p/locales", Parts{"de", "LC_MESSAGES"}},
        {"/p//locales/./de/", "/p/locales/", Parts{"de"}},
        {"/p/locales", "/p/locales", Parts{}},
        {"/", "/", Parts{}},
        {"/p/locales", "/", Parts{"p", "locales"}},
        {"/p/locales2/de", "/p/locales", std::nullopt},
        {"/p", "/p/locales", std::nullopt},
        {"/", "/p", std::nullopt},
        {"/p/locales/../../etc", "/p/locales", std::nullopt},  // may lead out
        {"/p/locales/de/..", "/p/locales", std::nullopt},
    };
    // Gives the parts below the directory, none when both are equal, and nullopt outside it; any
    // ".." part gives nullopt, even one that would stay inside, since ".." is never resolved.
    for (const auto& c : cases)
        EXPECT_EQ(components_within(c.path, c.directory), c.parts) << c.path << " " << c.directory;
}

}  // namespace
}  // namespace vorlane
