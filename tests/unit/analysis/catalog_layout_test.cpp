#include "analysis/catalog_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

struct Group {
    std::string directory;
    std::size_t count;
    bool in_locale_dir;
    friend bool operator==(const Group&, const Group&) = default;
};

std::vector<Group> groups_of(const std::vector<std::filesystem::path>& found,
                             const std::vector<std::filesystem::path>& locale_dirs) {
    std::vector<Group> groups;
    for (const UnreadCatalogs& g : unread_catalogs(found, locale_dirs)) {
        groups.push_back(Group{g.directory.native(), g.count, g.in_locale_dir});
    }
    return groups;
}

// Files in the layout and templates are read; every other ".po" is counted
// once, under the first locale directory that holds it, else its own.
TEST(UnreadCatalogs, CountsEachPoOutsideTheLayoutUnderItsLocaleDirectory) {
    const std::vector<std::filesystem::path> found = {
        "/p/i18n/core/fr.po",
        "/p/i18n/core/de/LC_MESSAGES/messages.po",  // read
        "/p/i18n/core/messages.pot",  // read
        "/p/i18n/core/de/messages.po",  // no LC_MESSAGES
        "/p/i18n/core/de/lc_messages/messages.po",  // the name is exact
        "/p/i18n/core//fr.po",  // the first file again, spelt otherwise
        "/p/locale/it/LC_MESSAGES/sub/messages.po",  // LC_MESSAGES must be the parent
        "/p/tests/data/nl.po",  // in no locale directory
        "/p/tests/data/pl.po",
        "/p/i18n/core/notes.txt",
    };
    EXPECT_EQ(groups_of(found, {"/p/i18n/core/", "/p/locale", "/p/i18n"}),
              (std::vector<Group>{{"/p/i18n/core/", 3, true}, {"/p/locale", 1, true}, {"/p/tests/data", 2, false}}));
    EXPECT_EQ(groups_of(found, {"/p/i18n"}),
              (std::vector<Group>{
                  {"/p/i18n", 3, true}, {"/p/locale/it/LC_MESSAGES/sub", 1, false}, {"/p/tests/data", 2, false}}));
    EXPECT_TRUE(groups_of({"/p/locale/de/LC_MESSAGES/messages.po", "/p/locale/messages.pot"}, {"/p/locale"}).empty());
}

TEST(UnreadCatalogs, DescribedWithTheDirectoryEscaped) {
    EXPECT_EQ(describe_unread_catalogs(UnreadCatalogs{"/p/i18n", 1, true}),
              "/p/i18n holds 1 .po file that is not read: vorlane reads a catalog only as "
              "<locale>/LC_MESSAGES/<domain>.po in a locale directory");
    EXPECT_EQ(describe_unread_catalogs(UnreadCatalogs{"/p/\x1b]0;x\x07\n", 2, false}),
              "/p/\\u001B]0;x\\u0007\\n holds 2 .po files that are not read: vorlane reads a catalog only as "
              "<locale>/LC_MESSAGES/<domain>.po in a locale directory");
}

}  // namespace
}  // namespace vorlane
