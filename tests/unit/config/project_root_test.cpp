/*
 * Tests find_project_root and resolve_locale_dirs against directory trees built in a fresh TempDir
 * for each test. RootCase and LocaleCase rows give the tree, a start path and the expected result
 * relative to the temp dir or the locale root. Standalone tests cover the form of the returned
 * path, the filesystem root, relative starts, dangling links, listing order, followed links and
 * configured lists. A marker above the temp dir would be found where a row expects none, so root
 * tests that need an unmarked ancestry check any_marker_at_or_above first and skip otherwise.
 */
#include "config/project_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// Walks from directory up to its root_path, testing every PROJECT_ROOT_MARKERS name with stat.
// stat follows links, so a link to a missing target is not a hit. For /tmp/x it tests /tmp/x, then
// /tmp, then / and returns false if none holds a marker.
bool any_marker_at_or_above(fs::path directory) {
    for (;;) {
        for (std::string_view marker : PROJECT_ROOT_MARKERS) {
            struct stat info {};
            if (::stat((directory / marker).c_str(), &info) == 0) return true;
        }
        // The check comes after the markers are tested, so the root itself is searched too.
        // parent_path of the root is the root, so without this test the loop would never end.
        if (directory == directory.root_path()) return false;
        directory = directory.parent_path();
    }
}

// Each case builds a tree, starts at `start` (relative to the temp dir) and
// expects the root at `expected` (relative to the temp dir; none: no root).
struct RootCase {
    // Becomes the gtest parameter name through the lambda below, so it must be unique and made
    // only of letters, digits and underscores.
    const char* name;
    std::vector<std::string> dirs;
    std::vector<std::string> files;
    // May name a file, a directory or a path that does not exist, as the missing_path rows do.
    std::string start;
    std::optional<std::string> expected;
};

class FindProjectRootTable : public ::testing::TestWithParam<RootCase> {};

TEST_P(FindProjectRootTable, FindsNearestMarkedDirectory) {
    const RootCase& c = GetParam();
    TempDir temp;
    if (any_marker_at_or_above(temp.path())) GTEST_SKIP() << "the temporary directory lies inside a project";
    for (const std::string& dir : c.dirs) temp.mkdir(dir);
    for (const std::string& file : c.files) temp.write(file, "");
    // Built by appending to the temp dir without normalising, so rows such as trailing_separator
    // pass "p/a/" through unchanged.
    std::optional<fs::path> root = find_project_root(temp.path() / c.start);
    if (!c.expected) {
        EXPECT_EQ(root, std::nullopt);
    } else {
        // Path equality compares the form as well as the place, so expected must be spelled the
        // way the walk builds it.
        EXPECT_EQ(root, temp.path() / *c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roots, FindProjectRootTable,
    ::testing::Values(
        RootCase{"file_in_project_with_git_dir", {"p/.git", "p/src"}, {"p/src/app.py"}, "p/src/app.py", "p"},
        RootCase{"git_as_plain_file", {"p/src"}, {"p/.git", "p/src/app.py"}, "p/src/app.py", "p"},
        RootCase{"pyproject_marker", {"p/a/b"}, {"p/pyproject.toml"}, "p/a/b", "p"},
        RootCase{"nearest_wins_over_ancestor", {"p/.git", "p/sub"}, {"p/sub/setup.py"}, "p/sub", "p/sub"},
        RootCase{"file_in_marked_dir_starts_at_parent", {"p/.git"}, {"p/setup.py"}, "p/setup.py", "p"},
        RootCase{"missing_path_walked_like_directory", {"p/.git"}, {}, "p/no/such/file.py", "p"},
        RootCase{"missing_path_own_name_tested_first", {"p/.git", "p/new/.git"}, {}, "p/new", "p/new"},
        RootCase{"unmarked_tree_gives_none", {"p/a"}, {"p/a/x.py"}, "p/a/x.py", std::nullopt},
        RootCase{"trailing_separator", {"p/.git", "p/a"}, {}, "p/a/", "p"}),
    [](const ::testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

TEST(FindProjectRoot, ResultKeepsTheStartingPathsForm) {
    TempDir temp;
    temp.mkdir("p/.git");
    temp.mkdir("p/a/b");
    // Parents are taken lexically: the result is built from the given path,
    // not made absolute or normalised.
    EXPECT_EQ(find_project_root(temp.path() / "p/a/b"), temp.path() / "p");
    // The lexical parents are p/a/../a and then p/a/... stat resolves p/a/.. to p, which holds
    // .git, so the result keeps the ".." form.
    fs::path dotted = temp.path() / "p/a/../a/b";
    EXPECT_EQ(find_project_root(dotted), temp.path() / "p/a/..");
}

TEST(FindProjectRoot, FileSystemRootEndsTheWalk) {
    // Compared with the helper's own walk, so the test passes whether or not the machine's root
    // holds a marker.
    std::optional<fs::path> root = find_project_root("/");
    bool marked = any_marker_at_or_above("/");
    EXPECT_EQ(root.has_value(), marked);
    if (root) {
        EXPECT_EQ(*root, fs::path("/"));
    }
}

// A relative path is walked through its own components only: the last
// directory tested is the working directory (the empty path), never its parents.
TEST(FindProjectRoot, RelativePathStopsAtWorkingDirectory) {
    bool working_dir_marked = false;
    // Relative marker names are resolved by stat against the working directory, which is the last
    // place a relative walk tests.
    for (std::string_view marker : PROJECT_ROOT_MARKERS) {
        struct stat info {};
        working_dir_marked = working_dir_marked || ::stat(std::string(marker).c_str(), &info) == 0;
    }
    std::optional<fs::path> expected;
    // The empty path is the form in which the working directory comes back.
    if (working_dir_marked) expected = fs::path();
    // Each start ends its lexical walk at the empty path. The names are meant not to exist, so
    // only the working directory can match.
    for (const char* start : {"", "no-such-dir-7f3a", "no-such-dir-7f3a/sub/file.py"}) {
        EXPECT_EQ(find_project_root(start), expected) << start;
    }
}

TEST(FindProjectRoot, DanglingMarkerLinkDoesNotCount) {
    TempDir temp;
    if (any_marker_at_or_above(temp.path())) GTEST_SKIP() << "the temporary directory lies inside a project";
    temp.mkdir("p");
    // .git is a link to a missing target, so stat fails and p counts as unmarked.
    fs::create_symlink("missing", temp.path() / "p/.git");
    EXPECT_EQ(find_project_root(temp.path() / "p"), std::nullopt);
}

// resolve_locale_dirs with nothing configured: a tree, and the expected
// result relative to the root, in order.
struct LocaleCase {
    const char* name;
    std::vector<std::string> dirs;
    std::vector<std::string> files;
    std::vector<std::string> expected;
};

class DefaultLocaleDirsTable : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DefaultLocaleDirsTable, SearchesRootAndPackages) {
    const LocaleCase& c = GetParam();
    TempDir temp;
    fs::path root = temp.path() / "root";
    temp.mkdir("root");
    for (const std::string& dir : c.dirs) temp.mkdir(root / dir);
    for (const std::string& file : c.files) temp.write(root / file, "");
    Paths expected;
    for (const std::string& dir : c.expected) expected.push_back(root / dir);
    // An empty configured list makes resolve_locale_dirs search the root instead.
    EXPECT_EQ(resolve_locale_dirs(root, Paths{}), expected);
}

// Root directories come back in a fixed order (locales, locale, translations) whatever order they
// were made in. They are followed by locale directories inside direct children of the root that
// contain an __init__.py entry, which may be a file or a directory. Nested packages and plain
// files are not searched.
INSTANTIATE_TEST_SUITE_P(
    Defaults, DefaultLocaleDirsTable,
    ::testing::Values(
        LocaleCase{"nothing_found", {"src"}, {}, {}},
        LocaleCase{"root_dirs_in_name_order", {"translations", "locale"}, {}, {"locale", "translations"}},
        LocaleCase{"all_three_names", {"translations", "locales", "locale"}, {}, {"locales", "locale", "translations"}},
        LocaleCase{"plain_file_is_not_a_locale_dir", {}, {"locales"}, {}},
        LocaleCase{"package_dirs_after_root_dirs",
                   {"locale", "app/locales", "app/translations", "other/locale"},
                   {"app/__init__.py"},
                   {"locale", "app/locales", "app/translations"}},
        LocaleCase{"package_marker_may_be_a_directory", {"app/__init__.py", "app/locale"}, {}, {"app/locale"}},
        LocaleCase{"hidden_package_is_tested", {".hidden/locale"}, {".hidden/__init__.py"}, {".hidden/locale"}},
        LocaleCase{"sub_package_not_searched", {"app/sub/locale"}, {"app/__init__.py", "app/sub/__init__.py"}, {}},
        LocaleCase{"file_entries_are_not_packages", {}, {"__init__.py", "setup.py"}, {}}),
    [](const ::testing::TestParamInfo<LocaleCase>& info) { return std::string(info.param.name); });

TEST(ResolveLocaleDirs, PackagesComeInListingOrder) {
    TempDir temp;
    for (std::string name : {"a", "b", "c"}) {
        temp.write(name + "/__init__.py", "");
        temp.mkdir(name + "/locale");
    }
    Paths found = resolve_locale_dirs(temp.path(), Paths{});
    Paths expected;
    // Expected follows directory_iterator order without sorting, because packages are reported in
    // listing order.
    for (const fs::directory_entry& entry : fs::directory_iterator(temp.path()))
        expected.push_back(entry.path() / "locale");
    EXPECT_EQ(found, expected);
}

TEST(ResolveLocaleDirs, LinkedDirectoriesAreFollowed) {
    TempDir temp;
    temp.mkdir("real/locale");
    temp.write("real/__init__.py", "");
    temp.mkdir("root");
    temp.mkdir("elsewhere");
    // Both the package and the root locales entry are directory links, and each is expected to
    // count.
    fs::create_directory_symlink(temp.path() / "real", temp.path() / "root/pkg");
    fs::create_directory_symlink(temp.path() / "elsewhere", temp.path() / "root/locales");
    EXPECT_EQ(resolve_locale_dirs(temp.path() / "root", Paths{}),
              (Paths{temp.path() / "root/locales", temp.path() / "root/pkg/locale"}));
}

TEST(ResolveLocaleDirs, MissingRootGivesEmptyList) {
    TempDir temp;
    EXPECT_TRUE(resolve_locale_dirs(temp.path() / "nope", Paths{}).empty());
}

TEST(ResolveLocaleDirs, ConfiguredEntriesResolvedAgainstRoot) {
    TempDir temp;
    temp.mkdir("locale");  // ignored: a configured list replaces the search
    fs::path root = temp.path();
    // The duplicate i18n is kept. The absolute entry stays as it is, because appending an absolute
    // path to root gives that path.
    Paths configured{"i18n", "/abs/locales", "sub/dir", "i18n"};
    EXPECT_EQ(resolve_locale_dirs(root, configured),
              (Paths{root / "i18n", "/abs/locales", root / "sub/dir", root / "i18n"}));
}

TEST(ResolveLocaleDirs, ConfiguredEntriesWithRelativeRoot) {
    EXPECT_EQ(resolve_locale_dirs("proj", Paths{"loc"}), Paths{"proj/loc"});
    // An empty root leaves the entry unchanged: "" / "loc" is "loc".
    EXPECT_EQ(resolve_locale_dirs("", Paths{"loc"}), Paths{"loc"});
}

TEST(ResolveLocaleDirs, ConfigOverloadUsesConfiguredList) {
    Config config;
    config.locale_dirs = {"translations"};
    EXPECT_EQ(resolve_locale_dirs("/project", config), Paths{"/project/translations"});
}

}  // namespace
}  // namespace vorlane
