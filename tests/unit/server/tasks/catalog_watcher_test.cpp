#include "server/tasks/catalog_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "server/server_fixture.h"
#include "test_support/temp_dir.h"
#include "util/uri.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TestServer;

TEST(CatalogWatchEvent, KindsDecideTheList) {
    TempDir root;
    const fs::path present = root.write("locales/de/LC_MESSAGES/messages.po", "");
    const fs::path gone = root.path() / "locales/fr/LC_MESSAGES/messages.po";
    struct Case {
        std::string name;
        WatchEvent event;
        std::vector<fs::path> listed_before;
        std::vector<fs::path> listed_after;
        bool touched;
    };
    const std::vector<Case> cases = {
        {"create appends", {WatchEventKind::Create, {gone}}, {}, {gone}, true},
        {"create of a listed path keeps one copy", {WatchEventKind::Create, {present}}, {present}, {present}, true},
        {"remove removes every copy", {WatchEventKind::Remove, {gone}}, {gone, present, gone}, {present}, true},
        {"modify of an existing file adds it once", {WatchEventKind::Modify, {present}}, {present}, {present}, true},
        {"modify of a vanished file removes it", {WatchEventKind::Modify, {gone}}, {gone}, {}, true},
        {"rename in one event: old name out, new name in",
         {WatchEventKind::Modify, {gone, present}},
         {gone},
         {present},
         true},
        {"access changes nothing", {WatchEventKind::Access, {present}}, {}, {}, false},
        {"any changes nothing", {WatchEventKind::Any, {present}}, {}, {}, false},
        {"other changes nothing", {WatchEventKind::Other, {gone}}, {gone}, {gone}, false},
        {"non-catalog paths are skipped",
         {WatchEventKind::Create, {root.path() / "x.mo", root.path() / "x.PO", root.path() / "po"}},
         {},
         {},
         false},
    };
    for (const Case& c : cases) {
        TestServer t;
        *t.state.catalog_files.write() = c.listed_before;
        EXPECT_EQ(apply_catalog_watch_event(t.state, c.event), c.touched) << c.name;
        EXPECT_EQ(*t.state.catalog_files.read(), c.listed_after) << c.name;
    }
}

// A directory moved away is reported alone: the catalogs listed below it
// go with it. Paths that are still there, or hold no listed catalog, change
// nothing.
TEST(CatalogWatchEvent, ADirectoryGoneTakesItsCatalogsAlong) {
    TempDir root;
    const fs::path kept = root.write("babel/messages.pot", "");
    const fs::path de = root.path() / "locales/de/LC_MESSAGES/messages.po";
    const fs::path fr = root.path() / "locales/fr/LC_MESSAGES/messages.po";
    struct Case {
        std::string name;
        WatchEvent event;
        std::vector<fs::path> listed_after;
        bool touched;
    };
    const std::vector<Case> cases = {
        {"moved away", {WatchEventKind::Modify, {root.path() / "locales/de"}}, {kept, fr}, true},
        {"removed, spelled otherwise", {WatchEventKind::Remove, {root.path() / "locales/./fr/"}}, {kept, de}, true},
        {"still there", {WatchEventKind::Modify, {root.path() / "babel"}}, {kept, de, fr}, false},
        {"nothing listed below", {WatchEventKind::Remove, {root.path() / "locales/nl"}}, {kept, de, fr}, false},
        {"a sibling with a longer name", {WatchEventKind::Remove, {root.path() / "locale"}}, {kept, de, fr}, false},
        {"created", {WatchEventKind::Create, {root.path() / "locales/de"}}, {kept, de, fr}, false},
    };
    for (const Case& c : cases) {
        TestServer t;
        *t.state.catalog_files.write() = {kept, de, fr};
        EXPECT_EQ(apply_catalog_watch_event(t.state, c.event), c.touched) << c.name;
        EXPECT_EQ(*t.state.catalog_files.read(), c.listed_after) << c.name;
    }
}

TEST(CatalogWatchEvent, OnlyTheRootsOwnConfigurationFilesCount) {
    const fs::path root = "/p";
    struct Case {
        WatchEvent event;
        bool reload;
    };
    const std::vector<Case> cases = {
        {{WatchEventKind::Create, {"/p/vorlane.toml"}}, true},
        {{WatchEventKind::Modify, {"/p/pyproject.toml"}}, true},
        {{WatchEventKind::Remove, {"/p/babel.cfg"}}, true},
        {{WatchEventKind::Modify, {"/p/README.md", "/p/./babel.cfg"}}, true},
        {{WatchEventKind::Modify, {"/p/babel/babel.cfg"}}, false},  // not read from there
        {{WatchEventKind::Modify, {"/p/Vorlane.toml"}}, false},
        {{WatchEventKind::Modify, {"/p/setup.cfg"}}, false},
        {{WatchEventKind::Access, {"/p/vorlane.toml"}}, false},
        {{WatchEventKind::Other, {"/p/vorlane.toml"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(changes_root_config(c.event, root), c.reload) << c.event.paths.back();
    }
}

// The own watcher covers what the start-up scan finds, without watching the
// workspace below its root: the locale directories with all below them, the
// root's own files, and each other directory holding a catalog.
TEST(WatchedDirectories, LocaleDirectoriesTheRootAndWhereCatalogsWereFound) {
    const fs::path root = "/p";
    const std::vector<DirectoryWatch> initial = initial_watches(root, {"/p/app/translations", "/p/locales"});
    EXPECT_EQ(initial,
              (std::vector<DirectoryWatch>{{"/p/app/translations", true}, {"/p/locales", true}, {"/p", false}}));
    struct Case {
        std::string name;
        std::vector<fs::path> catalogs;
        std::vector<fs::path> added;
    };
    const std::vector<Case> cases = {
        {"a template beside the package", {"/p/babel/messages.pot"}, {"/p/babel"}},
        {"inside a locale directory, however deep or spelled",
         {"/p/app/translations/de/LC_MESSAGES/messages.po", "/p/app//translations/messages.pot",
          "/p/locales/./fr/LC_MESSAGES/admin.po"},
         {}},
        {"at the root", {"/p/messages.pot"}, {}},
        {"each directory once, in the order found",
         {"/p/examples/a/translations/de/LC_MESSAGES/messages.po", "/p/babel/messages.pot",
          "/p/examples/a/translations/de/LC_MESSAGES/admin.po", "/p/babel/./admin.pot"},
         {"/p/examples/a/translations/de/LC_MESSAGES", "/p/babel"}},
        {"a sibling with a longer name is not inside", {"/p/localesx/messages.pot"}, {"/p/localesx"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalog_directories_to_watch(initial, c.catalogs), c.added) << c.name;
    }
    // A locale directory that is the root covers everything.
    EXPECT_TRUE(catalog_directories_to_watch(initial_watches(root, {"/p/."}), {"/p/babel/messages.pot"}).empty());
}

TEST(CatalogWatchEvent, OpenCatalogTouchesOnlyWhenTheListChanges) {
    TempDir root;
    const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", "");
    TestServer t;
    store_open_document(t, *path_to_uri(po), "");
    EXPECT_TRUE(apply_catalog_watch_event(t.state, {WatchEventKind::Create, {po}}));  // newly listed
    EXPECT_FALSE(apply_catalog_watch_event(t.state, {WatchEventKind::Modify, {po}}));  // the editor saved it
    EXPECT_EQ(*t.state.catalog_files.read(), std::vector<fs::path>{po});
}

// The own watcher on a real directory, through the channel and the task.
class CatalogWatcherOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        root.mkdir("locales/de/LC_MESSAGES");
        start_catalog_watcher(t.server, root.path(), {{root.path() / "locales", true}});
        ASSERT_NE(t.state.catalog_watcher.get(), nullptr);
    }

    // Waits (up to ten seconds) until the list equals `expected`.
    bool list_becomes(const std::vector<fs::path>& expected) {
        for (int i = 0; i < 1000; ++i) {
            if (*t.state.catalog_files.read() == expected) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    TempDir root;
    TestServer t;
    testing::TriggerProbe probe{t.state};
};

TEST_F(CatalogWatcherOnDisk, FollowsCreateModifyRenameAndDelete) {
    const fs::path de = root.write("locales/de/LC_MESSAGES/messages.po", "msgid \"\"\nmsgstr \"\"\n");
    ASSERT_TRUE(list_becomes({de}));
    EXPECT_TRUE(probe.pending());

    root.write("locales/de/LC_MESSAGES/messages.po", "msgid \"\"\nmsgstr \"x\"\n");  // modify: no second copy
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(*t.state.catalog_files.read(), std::vector<fs::path>{de});

    const fs::path renamed = root.path() / "locales/de/LC_MESSAGES/admin.po";
    fs::rename(de, renamed);
    ASSERT_TRUE(list_becomes({renamed}));

    fs::remove(renamed);
    ASSERT_TRUE(list_becomes({}));
}

TEST_F(CatalogWatcherOnDisk, NewNestedDirectoryWithACatalogCopiedIn) {
    TempDir elsewhere;
    elsewhere.write("fr/LC_MESSAGES/messages.po", "msgid \"\"\nmsgstr \"\"\n");
    fs::copy(elsewhere.path() / "fr", root.path() / "locales/fr", fs::copy_options::recursive);
    const fs::path fr = root.path() / "locales/fr/LC_MESSAGES/messages.po";
    ASSERT_TRUE(list_becomes({fr}));
}

TEST_F(CatalogWatcherOnDisk, CompiledCatalogsAreIgnored) {
    root.write("locales/de/LC_MESSAGES/messages.mo", "binary");
    const fs::path pot = root.write("locales/messages.pot", "");
    ASSERT_TRUE(list_becomes({pot}));  // the .mo, written first, never shows up
}

// A Flask layout: the template in babel/ beside the package's translations,
// found by the scan and watched only after it; the root's configuration
// files reloaded when written, and their problems shown.
TEST(CatalogWatcher, FollowsTheScansDirectoriesAndTheRootsConfiguration) {
    TempDir root;
    root.write("app/__init__.py", "");
    root.mkdir("app/translations/de/LC_MESSAGES");
    const fs::path pot = root.write("babel/messages.pot", "msgid \"\"\nmsgstr \"\"\n");
    TestServer t;
    t.state.workspace_root.set(root.path());
    testing::TriggerProbe probe{t.state};
    const std::vector<DirectoryWatch> watches = initial_watches(root.path(), {root.path() / "app/translations"});
    start_catalog_watcher(t.server, root.path(), watches);
    watch_catalog_directories(t.server, catalog_directories_to_watch(watches, {pot}));
    *t.state.catalog_files.write() = {pot};

    const auto fired = [&] {
        for (int i = 0; i < 1000; ++i) {
            if (probe.pending()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    root.write("babel/messages.pot", "msgid \"\"\nmsgstr \"\"\n\nmsgid \"New\"\nmsgstr \"\"\n");
    EXPECT_TRUE(fired());

    // Created, then written: the configuration follows, and every reload asks for a rebuild.
    root.write("vorlane.toml", "extra_keywords = [\"lazy_gettext\"]\n");
    for (int i = 0; i < 1000 && t.state.config.read()->extra_keywords.empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(t.state.config.read()->extra_keywords, std::vector<std::string>{"lazy_gettext"});
    EXPECT_TRUE(fired());

    root.write("vorlane.toml", "extra_keywords = \"lazy_gettext\"\n");
    EXPECT_TRUE(t.channel->wait_until([](const std::vector<testing::SentMessage>& sent) {
        return std::any_of(sent.begin(), sent.end(),
                           [](const testing::SentMessage& m) { return m.method == "window/showMessage"; });
    }));
    EXPECT_TRUE(t.state.config.read()->extra_keywords.empty());
}

TEST(CatalogWatcher, MissingDirectoryStillStoresTheWatcher) {
    TempDir root;
    TestServer t;
    start_catalog_watcher(t.server, root.path(), {{root.path() / "missing", true}, {root.path(), true}});
    ASSERT_NE(t.state.catalog_watcher.get(), nullptr);
    const fs::path pot = root.write("messages.pot", "");
    for (int i = 0; i < 1000 && t.state.catalog_files.read()->empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(*t.state.catalog_files.read(), std::vector<fs::path>{pot});  // the second directory is watched
}

}  // namespace
}  // namespace vorlane
