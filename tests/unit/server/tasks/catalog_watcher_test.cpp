#include "server/tasks/catalog_watcher.h"

#include <gtest/gtest.h>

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
        start_catalog_watcher(t.server, {root.path() / "locales"});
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

TEST(CatalogWatcher, MissingDirectoryStillStoresTheWatcher) {
    TempDir root;
    TestServer t;
    start_catalog_watcher(t.server, {root.path() / "missing", root.path()});
    ASSERT_NE(t.state.catalog_watcher.get(), nullptr);
    const fs::path pot = root.write("messages.pot", "");
    for (int i = 0; i < 1000 && t.state.catalog_files.read()->empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(*t.state.catalog_files.read(), std::vector<fs::path>{pot});  // the second directory is watched
}

}  // namespace
}  // namespace vorlane
