#include "server/catalog_places.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

namespace fs = std::filesystem;

// Directories, each once however spelled, only in the workspace; at the
// limit the first ones stay and later ones are not taken.
TEST(CatalogPlaces, RemembersEachDirectoryInTheWorkspaceOnceUpToTheLimit) {
    CatalogPlaces places(3);
    places.remember("/p", {"/p/src/shop/translations/de/LC_MESSAGES/messages.po",
                           "/p/src/shop/translations/de/LC_MESSAGES/admin.po",
                           "/p/src//shop/./translations/de/LC_MESSAGES/extra.po", "/p/babel/messages.pot",
                           "/elsewhere/de/LC_MESSAGES/messages.po", "/p/../q/messages.pot", "/p2/messages.pot"});
    EXPECT_EQ(places.directories(), (std::vector<fs::path>{"/p/src/shop/translations/de/LC_MESSAGES", "/p/babel"}));
    places.remember("/p", {"/p/fr/LC_MESSAGES/messages.po", "/p/nl/LC_MESSAGES/messages.po", "/p/babel/admin.pot"});
    EXPECT_EQ(places.directories(),
              (std::vector<fs::path>{"/p/src/shop/translations/de/LC_MESSAGES", "/p/babel", "/p/fr/LC_MESSAGES"}));
}

}  // namespace
}  // namespace vorlane
