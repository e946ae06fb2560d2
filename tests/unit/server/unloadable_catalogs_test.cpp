#include "server/unloadable_catalogs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "server/server_fixture.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace vorlane {
namespace {

using testing::TestServer;

constexpr const char* kLoads = "msgid \"\"\nmsgstr \"X\"\n\nmsgid \"a\"\nmsgstr \"A\"\n";
constexpr const char* kBroken = "msgid \"\"\nmsgstr \"X\"\n\nmsgid \"a\"\nmsgstr \"A\n";  // line 5

// As things stand at a request: an open catalog counts by its editor text,
// which may have changed since the last rebuild, any other by that rebuild's
// record; only listed catalogs of the catalog layout count, the first in
// list order wins.
TEST(UnloadableCatalogs, TheFirstListedCatalogThatCannotBeLoadedNow) {
    const std::string de = "/p/locales/de/LC_MESSAGES/messages.po";
    const std::string fr = "/p/locales/fr/LC_MESSAGES/messages.po";
    const std::string stray = "/p/stray.po";  // outside the catalog layout
    const CatalogLoadError de_recorded{de, 9, "unterminated string"};
    const CatalogLoadError fr_recorded{fr, 2, "a quoted string was expected"};
    struct Case {
        const char* name;
        std::vector<std::string> recorded;
        std::map<std::string, std::string> open;  // path -> editor text
        std::optional<CatalogLoadError> expected;
    };
    const std::vector<Case> cases = {
        {"everything loads", {}, {{de, kLoads}}, std::nullopt},
        {"a recorded catalog", {de}, {}, de_recorded},
        {"the first in list order", {fr, de}, {}, de_recorded},
        {"an open catalog's text loads again", {de}, {{de, kLoads}}, std::nullopt},
        {"an open catalog's text broke since the rebuild",
         {},
         {{fr, kBroken}},
         CatalogLoadError{fr, 5, "unterminated string"}},
        {"a catalog outside the list or the layout", {}, {{stray, kBroken}, {"/q/x.po", kBroken}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer t;
        *t.state.catalog_files.write() = {de, stray, fr};
        std::map<PathKey, CatalogLoadError> recorded;
        for (const std::string& path : c.recorded)
            recorded.emplace(PathKey(path), path == de ? de_recorded : fr_recorded);
        t.state.unloadable_catalogs.replace(std::move(recorded));
        for (const auto& [path, text] : c.open) testing::store_open_document(t, *path_to_uri(path), text);
        EXPECT_EQ(first_unloadable_catalog(t.state), c.expected);
    }
}

}  // namespace
}  // namespace vorlane
