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
    EXPECT_FALSE(is_catalog_path("/p/locales/.po"));  // a hidden file without extension
    EXPECT_TRUE(is_config_file_name("/p/sub/pyproject.toml"));
    EXPECT_TRUE(is_config_file_name("/p/vorlane.toml"));
    EXPECT_TRUE(is_config_file_name("babel.cfg"));
    EXPECT_FALSE(is_config_file_name("/p/Babel.cfg"));
    EXPECT_FALSE(is_config_file_name("/p/babel.cfg/"));
}

TEST(CatalogPaths, ListHoldsEachPathOnce) {
    std::vector<fs::path> files;
    EXPECT_TRUE(add_catalog_path(files, "/p/a.po"));
    EXPECT_FALSE(add_catalog_path(files, "/p//a.po"));
    EXPECT_FALSE(add_catalog_path(files, "/p/./a.po"));
    EXPECT_TRUE(add_catalog_path(files, "/p/b.po"));
    EXPECT_EQ(files, (std::vector<fs::path>{"/p/a.po", "/p/b.po"}));

    files.push_back("/p/./a.po");  // a copy that came in some other way
    EXPECT_TRUE(remove_catalog_path(files, "/p/a.po"));
    EXPECT_EQ(files, (std::vector<fs::path>{"/p/b.po"}));
    EXPECT_FALSE(remove_catalog_path(files, "/p/a.po"));

    EXPECT_EQ(distinct_catalog_paths({"/p/a.po", "/p/b.po", "/p//a.po", "/p/c.po", "/p/b.po"}),
              (std::vector<fs::path>{"/p/a.po", "/p/b.po", "/p/c.po"}));
}

}  // namespace
}  // namespace vorlane
