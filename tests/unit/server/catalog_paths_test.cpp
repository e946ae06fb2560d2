/*
 * Tests the catalog path helpers. is_catalog_path accepts only the lowercase .po and .pot
 * extensions. is_config_file_name matches the exact final file name. The list helpers treat
 * "/p//a.po" and "/p/./a.po" as "/p/a.po" and keep each path once. apply_catalog_list_edits runs
 * Add, Remove and RemoveBelow edits in order and returns one bool per edit saying whether the list
 * changed.
 */
#include "server/catalog_paths.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

namespace fs = std::filesystem;

TEST(CatalogPaths, Kinds) {
    EXPECT_TRUE(is_catalog_path("/p/locales/de/LC_MESSAGES/messages.po"));
    EXPECT_TRUE(is_catalog_path("/p/locales/messages.pot"));
    EXPECT_FALSE(is_catalog_path("/p/locales/de/LC_MESSAGES/messages.PO"));
    EXPECT_FALSE(is_catalog_path("/p/locales/de/LC_MESSAGES/messages.mo"));
    EXPECT_FALSE(is_catalog_path("/p/locales/po"));
    // std::filesystem treats ".po" as a stem with no extension, so this is not a catalog.
    EXPECT_FALSE(is_catalog_path("/p/locales/.po"));  // a hidden file without extension
    EXPECT_TRUE(is_config_file_name("/p/sub/pyproject.toml"));
    EXPECT_TRUE(is_config_file_name("/p/vorlane.toml"));
    EXPECT_TRUE(is_config_file_name("babel.cfg"));
    EXPECT_FALSE(is_config_file_name("/p/Babel.cfg"));
    // With the trailing slash the final file name is empty, so nothing matches.
    EXPECT_FALSE(is_config_file_name("/p/babel.cfg/"));
}

TEST(CatalogPaths, ListHoldsEachPathOnce) {
    std::vector<fs::path> files;
    EXPECT_TRUE(add_catalog_path(files, "/p/a.po"));
    // Add reports false for a path already listed under another spelling and leaves the list
    // unchanged.
    EXPECT_FALSE(add_catalog_path(files, "/p//a.po"));
    EXPECT_FALSE(add_catalog_path(files, "/p/./a.po"));
    EXPECT_TRUE(add_catalog_path(files, "/p/b.po"));
    EXPECT_EQ(files, (std::vector<fs::path>{"/p/a.po", "/p/b.po"}));

    // push_back skips the duplicate check to plant a second spelling. One remove then deletes
    // every spelling, and a second remove finds nothing and returns false.
    files.push_back("/p/./a.po");  // a copy that came in some other way
    EXPECT_TRUE(remove_catalog_path(files, "/p/a.po"));
    EXPECT_EQ(files, (std::vector<fs::path>{"/p/b.po"}));
    EXPECT_FALSE(remove_catalog_path(files, "/p/a.po"));

    // Keeps the first occurrence of each path, in the order first seen.
    EXPECT_EQ(distinct_catalog_paths({"/p/a.po", "/p/b.po", "/p//a.po", "/p/c.po", "/p/b.po"}),
              (std::vector<fs::path>{"/p/a.po", "/p/b.po", "/p/c.po"}));
}

TEST(CatalogPaths, EditsAppliedInTheirOrder) {
    using Kind = CatalogListEdit::Kind;
    using Paths = std::vector<fs::path>;
    // "/p/l/" and "/p/l" name the same folder. "/p/l2" is not below "/p/l", so the match is by
    // whole components and not by string prefix. Once a folder has emptied its part of the list, a
    // second RemoveBelow reports false.
    const struct {
        const char* name;
        Paths before;
        std::vector<CatalogListEdit> edits;
        std::vector<bool> changed;
        Paths after;
    } cases[] = {
        {"added once, in any spelling, after the listed ones",
         {"/p/a.po"},
         {{Kind::Add, "/p/b.po"}, {Kind::Add, "/p//b.po"}, {Kind::Add, "/p/./a.po"}},
         {true, false, false},
         {"/p/a.po", "/p/b.po"}},
        {"removed in any spelling; a path not listed changes nothing",
         {"/p/a.po", "/p/b.po"},
         {{Kind::Remove, "/p//a.po"}, {Kind::Remove, "/p/a.po"}, {Kind::Remove, "/p/c.po"}},
         {true, false, false},
         {"/p/b.po"}},
        {"a folder takes what lies below it, however deep, and nothing beside it",
         {"/p/l/de/LC_MESSAGES/m.po", "/p/l/m.pot", "/p/l2/m.pot", "/p/x.pot"},
         {{Kind::RemoveBelow, "/p/l/"}, {Kind::RemoveBelow, "/p/l"}, {Kind::RemoveBelow, "/q"}},
         {true, false, false},
         {"/p/l2/m.pot", "/p/x.pot"}},
        {"a folder does not take a listed path equal to its own",
         {"/p/l.po"},
         {{Kind::RemoveBelow, "/p/l.po"}},
         {false},
         {"/p/l.po"}},
        {"what a batch lists goes with its folder later in the batch, and comes back after",
         {"/p/l/de/m.po"},
         {{Kind::RemoveBelow, "/p/l"},
          {Kind::Add, "/p/l/fr/m.po"},
          {Kind::Add, "/p/l/de/m.po"},
          {Kind::RemoveBelow, "/p/l/de"},
          {Kind::RemoveBelow, "/p"},
          {Kind::Add, "/p/l/de/m.po"}},
         {true, true, true, true, true, true},
         {"/p/l/de/m.po"}},
        {"a path removed and added again moves to the end",
         {"/p/a.po", "/p/b.po"},
         {{Kind::Remove, "/p/a.po"}, {Kind::Add, "/p/a.po"}},
         {true, true},
         {"/p/b.po", "/p/a.po"}},
        {"the root folder takes everything", {"/a.po", "/p/b.po"}, {{Kind::RemoveBelow, "/"}}, {true}, {}},
        {"a later copy already listed is dropped",
         {"/p/a.po", "/p/b.po", "/p//a.po"},
         {{Kind::Add, "/p/c.po"}},
         {true},
         {"/p/a.po", "/p/b.po", "/p/c.po"}},
    };
    // Each case starts from its own copy of before, so one case cannot leak into the next.
    for (const auto& c : cases) {
        Paths files = c.before;
        EXPECT_EQ(apply_catalog_list_edits(files, c.edits), c.changed) << c.name;
        EXPECT_EQ(files, c.after) << c.name;
    }
}

}  // namespace
}  // namespace vorlane
