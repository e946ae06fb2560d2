#include "server/tasks/catalog_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

#include "server/catalog_watch_plan.h"
#include "server/server_fixture.h"
#include "test_support/temp_dir.h"
#include "util/uri.h"

namespace vorlane {

void PrintTo(const DirectoryWatch& watch, std::ostream* out) {
    *out << watch.directory << (watch.recursive ? " (recursive)" : "");
    if (!watch.only_entries) return;
    *out << " only {";
    for (const std::string& name : *watch.only_entries) *out << ' ' << name;
    *out << " }";
}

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
        CatalogWatchOutcome outcome;
    };
    const CatalogWatchOutcome touched{true, false}, nothing{false, false}, rescan{false, true};
    const std::vector<Case> cases = {
        {"create appends", {WatchEventKind::Create, {gone}}, {}, {gone}, touched},
        {"create of a listed path keeps one copy", {WatchEventKind::Create, {present}}, {present}, {present}, touched},
        {"remove removes every copy", {WatchEventKind::Remove, {gone}}, {gone, present, gone}, {present}, touched},
        {"modify of an existing file adds it once", {WatchEventKind::Modify, {present}}, {present}, {present}, touched},
        {"modify of a vanished file removes it", {WatchEventKind::Modify, {gone}}, {gone}, {}, touched},
        {"rename in one event: old name out, new name in",
         {WatchEventKind::Modify, {gone, present}},
         {gone},
         {present},
         touched},
        {"access changes nothing", {WatchEventKind::Access, {present}}, {}, {}, nothing},
        {"any changes nothing", {WatchEventKind::Any, {present}}, {}, {}, nothing},
        {"other changes nothing", {WatchEventKind::Other, {gone}}, {gone}, {gone}, nothing},
        {"non-catalog paths are skipped",
         {WatchEventKind::Create, {root.path() / "x.mo", root.path() / "x.PO", root.path() / "po"}},
         {},
         {},
         nothing},
        // A directory's events leave the list to the rescan they ask for,
        // whatever they name (a created tree comes with what is inside).
        {"a directory moved away",
         {WatchEventKind::Modify, {root.path() / "locales/de"}, true},
         {present},
         {present},
         rescan},
        {"a directory deleted",
         {WatchEventKind::Remove, {root.path() / "locales"}, true},
         {present},
         {present},
         rescan},
        {"a directory created with a catalog inside",
         {WatchEventKind::Create, {root.path() / "locales/fr", gone}, true},
         {},
         {},
         rescan},
        {"a directory's other events", {WatchEventKind::Other, {root.path() / "locales"}, true}, {}, {}, nothing},
    };
    for (const Case& c : cases) {
        TestServer t;
        *t.state.catalog_files.write() = c.listed_before;
        EXPECT_EQ(apply_catalog_watch_event(t.state, c.event), c.outcome) << c.name;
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
        // The root itself gone or back, with whatever files it holds.
        {{WatchEventKind::Remove, {"/p"}, true}, true},
        {{WatchEventKind::Create, {"/p/"}, true}, true},
        {{WatchEventKind::Create, {"/p/src"}, true}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(changes_root_config(c.event, root), c.reload) << c.event.paths.back();
    }
}

TEST(CatalogWatchEvent, OpenCatalogTouchesOnlyWhenTheListChanges) {
    TempDir root;
    const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", "");
    TestServer t;
    store_open_document(t, *path_to_uri(po), "");
    EXPECT_TRUE(apply_catalog_watch_event(t.state, {WatchEventKind::Create, {po}}).touched);  // newly listed
    EXPECT_FALSE(apply_catalog_watch_event(t.state, {WatchEventKind::Modify, {po}}).touched);  // the editor saved it
    EXPECT_EQ(*t.state.catalog_files.read(), std::vector<fs::path>{po});
}

// The own watcher covers what the workspace walk can find without watching
// the workspace below its root: the expected locale directories that are
// there with everything below them, the root's own entries and those of each
// folder right below it (but hidden ones), every other directory holding a
// catalog, and the way from each of them (and from an expected place that is
// not there yet) to the root.
TEST(CatalogWatchPlan, LocaleDirectoriesCatalogFoldersAndTheWayToTheRoot) {
    TempDir tree;
    const fs::path p = tree.path();
    tree.mkdir("app/translations/de/LC_MESSAGES");
    tree.write("app/__init__.py", "");
    tree.write("lib/__init__.py", "");
    tree.mkdir("babel");
    tree.mkdir("examples/shop/translations/de/LC_MESSAGES");
    tree.mkdir("src/deep");
    tree.mkdir(".git/objects");
    tree.mkdir("app/translationsx");
    tree.mkdir("app/translations.old/de");
    fs::create_directory_symlink(p / "app/translations", p / "linked");
    const std::vector<fs::path> conventional = expected_locale_dirs(p, Config{});
    EXPECT_EQ(std::count(conventional.begin(), conventional.end(), p / "lib/translations"), 1);  // not there yet
    EXPECT_EQ(std::count(conventional.begin(), conventional.end(), p / "translations"), 1);
    // The root and the folders right below it, in every plan but the last.
    const std::vector<DirectoryWatch> top = {{p, false},           {p / "app", false},      {p / "lib", false},
                                             {p / "babel", false}, {p / "examples", false}, {p / "src", false}};
    struct Case {
        std::string name;
        std::vector<fs::path> expected;
        std::vector<fs::path> catalogs;
        std::vector<DirectoryWatch> plan;  // besides `top`
    };
    const std::vector<Case> cases = {
        {"nothing found yet", conventional, {}, {{p / "app/translations", true}}},
        {"catalogs inside the locale directory however spelled, and beside it",
         conventional,
         {p / "babel/messages.pot", p / "app//translations/./de/LC_MESSAGES/messages.po", p / "messages.pot"},
         {{p / "app/translations", true}}},
        {"an example application deep below: every directory on the way",
         {p / "app/translations"},
         {p / "examples/shop/translations/de/LC_MESSAGES/messages.po"},
         {{p / "app/translations", true},
          {p / "examples/shop/translations/de/LC_MESSAGES", false},
          {p / "examples/shop/translations/de", false},
          {p / "examples/shop/translations", false},
          {p / "examples/shop", false}}},
        {"a configured directory not there yet: the way to it, as far as it exists",
         {p / "src/deep/app/translations"},
         {},
         {{p / "src/deep", false}}},
        {"outside the workspace, or a link to a directory, nothing",
         {p / "../elsewhere", p / "src/../../x", p / "linked"},
         {p / "../elsewhere/de/LC_MESSAGES/messages.po"},
         {}},
        {"a sibling with a longer name is not inside",
         {p / "app/translations"},
         {p / "app/translationsx/messages.pot", p / "app/translations.old/de/messages.pot"},
         {{p / "app/translations", true},
          {p / "app/translationsx", false},
          {p / "app/translations.old/de", false},
          {p / "app/translations.old", false}}},
    };
    const auto sorted = [](std::vector<DirectoryWatch> watches) {
        std::sort(watches.begin(), watches.end(),
                  [](const DirectoryWatch& a, const DirectoryWatch& b) { return a.directory < b.directory; });
        return watches;
    };
    for (const Case& c : cases) {
        std::vector<DirectoryWatch> plan = c.plan;
        plan.insert(plan.end(), top.begin(), top.end());
        EXPECT_EQ(sorted(plan_catalog_watches(p, c.expected, c.catalogs)), sorted(plan)) << c.name;
    }
    // The root as locale directory covers everything.
    EXPECT_EQ(plan_catalog_watches(p, {p / "."}, {p / "babel/messages.pot"}),
              (std::vector<DirectoryWatch>{{p / ".", true}}));
}

std::vector<DirectoryWatch> sorted_watches(std::vector<DirectoryWatch> watches) {
    std::sort(watches.begin(), watches.end(),
              [](const DirectoryWatch& a, const DirectoryWatch& b) { return a.directory < b.directory; });
    return watches;
}

DirectoryWatch kept_to(const fs::path& directory, std::vector<std::string> names) {
    return {directory, false, std::move(names)};
}

// Directories that held catalogs earlier are followed: watched for their own
// entries while there; once gone, the nearest directory on the way that is
// there is watched for the entry leading on, and those between it and the
// root for their own loss alone. Many gone places share one watch.
TEST(CatalogWatchPlan, PlacesThatHeldCatalogsAreFollowedToTheNearestFolderThere) {
    TempDir tree;
    const fs::path p = tree.path();
    tree.mkdir("src/shop");
    tree.mkdir("examples/app");
    tree.mkdir("lib/deep/i18n");
    tree.mkdir("a/b/c");
    tree.mkdir("translations");
    const std::vector<fs::path> expected = {p / "translations"};
    const std::vector<DirectoryWatch> top = {{p / "translations", true}, {p, false},         {p / "a", false},
                                             {p / "examples", false},    {p / "lib", false}, {p / "src", false}};
    std::vector<fs::path> hundred_locales;
    for (int i = 0; i < 100; ++i) {
        hundred_locales.push_back(p / "src/shop/translations" / ("l" + std::to_string(i)) / "LC_MESSAGES");
    }
    struct Case {
        std::string name;
        std::vector<fs::path> places;
        std::vector<DirectoryWatch> plan;  // besides `top`
        std::vector<fs::path> catalogs = {};
    };
    const std::vector<Case> cases = {
        {"a translations folder gone: the package folder, for that name",
         {p / "src/shop/translations/de/LC_MESSAGES", p / "src/shop/translations/fr/LC_MESSAGES"},
         {kept_to(p / "src/shop", {"translations"})}},
        {"a hundred locales gone with their folder: one watch",
         hundred_locales,
         {kept_to(p / "src/shop", {"translations"})}},
        {"two ways through one folder",
         {p / "examples/app/translations/de/LC_MESSAGES", p / "examples/app/locale/de/LC_MESSAGES"},
         {kept_to(p / "examples/app", {"locale", "translations"})}},
        {"a folder watched whole already stays so", {p / "examples/other/locale/de/LC_MESSAGES"}, {}},
        {"there, without catalogs now: its own entries, and the way for its loss alone",
         {p / "lib/deep/i18n"},
         {{p / "lib/deep/i18n", false}, kept_to(p / "lib/deep", {})}},
        {"gone deep below: the way to the nearest folder there",
         {p / "a/b/c/d/e/LC_MESSAGES"},
         {kept_to(p / "a/b/c", {"d"}), kept_to(p / "a/b", {})}},
        {"still holding catalogs: as any catalog folder",
         {p / "a/b/c"},
         {{p / "a/b/c", false}, {p / "a/b", false}},
         {p / "a/b/c/messages.pot"}},
        {"below a locale directory that is there, or outside the workspace: nothing more",
         {p / "translations/de/LC_MESSAGES", p / "../elsewhere/de/LC_MESSAGES", p / "src/../../x"},
         {}},
    };
    for (const Case& c : cases) {
        std::vector<DirectoryWatch> plan = c.plan;
        plan.insert(plan.end(), top.begin(), top.end());
        EXPECT_EQ(sorted_watches(plan_catalog_watches(p, expected, c.catalogs, c.places)), sorted_watches(plan))
            << c.name;
    }
}

// The workspace root gone: the nearest folder above it that is there, for the
// root's name alone (its siblings there do not count); every place in the
// workspace leads there too.
TEST(CatalogWatchPlan, AWorkspaceRootGoneIsAwaitedInTheFolderAboveIt) {
    TempDir above;
    const fs::path a = above.path();
    const std::vector<fs::path> places = {a / "project/src/shop/translations/de/LC_MESSAGES", a / "deep/project/x"};
    const auto plan_for = [&](const fs::path& root) {
        return sorted_watches(plan_catalog_watches(root, expected_locale_dirs(root, Config{}), {}, places));
    };
    EXPECT_EQ(plan_for(a / "project"), sorted_watches({{a / "project", false}, kept_to(a, {"project"})}));
    EXPECT_EQ(plan_for(a / "deep/project"), sorted_watches({{a / "deep/project", false}, kept_to(a, {"deep"})}));
    // Back: watched as before, nothing above it.
    above.mkdir("project/src/shop");
    EXPECT_EQ(plan_for(a / "project"), sorted_watches({{a / "project", false},
                                                       {a / "project/src", false},
                                                       kept_to(a / "project/src/shop", {"translations"})}));
}

// The own watcher on a real workspace, through the channel and the task, with
// a short quiet period.
class CatalogWatcherOnDisk : public ::testing::Test {
protected:
    static constexpr const char* kCatalog = "msgid \"\"\nmsgstr \"\"\n";

    void SetUp() override {
        root.write("app/__init__.py", "");
        de = root.write("app/translations/de/LC_MESSAGES/messages.po", kCatalog);
        pot = root.write("babel/messages.pot", kCatalog);
        t.state.workspace_root.set(root.path());
        start({de, pot});
    }

    // What the start-up does: watch, list, then let the events in.
    void start(const std::vector<fs::path>& listed) {
        auto events = start_catalog_watcher(t.server, plan_catalog_watches(root.path(), expected(), {}));
        ASSERT_TRUE(events.has_value());
        *t.state.catalog_files.write() = watch_for_catalogs(t.server, root.path(), listed);
        auto shared = std::make_shared<UnboundedReceiver<WatchResult>>(std::move(*events));
        ASSERT_TRUE(t.server.tasks->start_loop([server = t.server, dir = root.path(), shared] {
            catalog_watcher_task(std::move(*shared), server, dir, 20ms, 2s);
        }));
    }

    std::vector<fs::path> expected() { return expected_locale_dirs(root.path(), Config{}); }

    // Waits (up to ten seconds) until `done` holds.
    static bool eventually(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return done();
    }
    bool list_becomes(std::vector<fs::path> wanted) {
        std::sort(wanted.begin(), wanted.end());
        return eventually([&] {
            std::vector<fs::path> listed = *t.state.catalog_files.read();
            std::sort(listed.begin(), listed.end());
            return listed == wanted;
        });
    }
    bool fired() {
        return eventually([&] { return probe.pending(); });
    }
    std::size_t watches() { return (*t.state.catalog_watcher.get())->watch_count(); }

    TempDir root;
    TempDir outside;
    fs::path de;
    fs::path pot;
    TestServer t;
    testing::TriggerProbe probe{t.state};
};

TEST_F(CatalogWatcherOnDisk, FollowsCreateModifyRenameAndDelete) {
    const fs::path fr = root.write("app/translations/fr/LC_MESSAGES/messages.po", kCatalog);
    ASSERT_TRUE(list_becomes({de, pot, fr}));
    EXPECT_TRUE(fired());

    root.write("app/translations/fr/LC_MESSAGES/messages.po", "msgid \"\"\nmsgstr \"x\"\n");  // no second copy
    EXPECT_TRUE(fired());
    EXPECT_EQ(t.state.catalog_files.read()->size(), 3u);

    const fs::path renamed = root.path() / "app/translations/fr/LC_MESSAGES/admin.po";
    fs::rename(fr, renamed);
    ASSERT_TRUE(list_becomes({de, pot, renamed}));
    fs::remove(renamed);
    ASSERT_TRUE(list_becomes({de, pot}));
    // A compiled catalog, written first, never shows up.
    root.write("app/translations/de/LC_MESSAGES/messages.mo", "binary");
    const fs::path admin = root.write("babel/admin.pot", kCatalog);
    ASSERT_TRUE(list_becomes({de, pot, admin}));
}

// Folders deleted, restored, moved away and back, made where the start-up
// found nothing: each time the list and the watches end as a fresh start's.
TEST_F(CatalogWatcherOnDisk, FoldersFollowTheDisk) {
    const std::size_t watched_at_start = watches();
    const fs::path translations = root.path() / "app/translations";
    struct Step {
        std::string name;
        std::function<void()> change;
        std::vector<fs::path> listed;
    };
    const fs::path fr = translations / "fr/LC_MESSAGES/messages.po";
    const std::vector<Step> steps = {
        {"locale folder deleted", [&] { fs::remove_all(translations); }, {pot}},
        {"and written back", [&] { root.write("app/translations/de/LC_MESSAGES/messages.po", kCatalog); }, {de, pot}},
        {"template folder deleted", [&] { fs::remove_all(root.path() / "babel"); }, {de}},
        {"and written back", [&] { root.write("babel/messages.pot", kCatalog); }, {de, pot}},
        {"moved out of the workspace", [&] { fs::rename(translations, outside.path() / "t"); }, {pot}},
        {"a locale added while away", [&] { outside.write("t/fr/LC_MESSAGES/messages.po", kCatalog); }, {pot}},
        {"moved back", [&] { fs::rename(outside.path() / "t", translations); }, {de, fr, pot}},
        {"a catalog in a new folder deep below the root",
         [&] { root.write("examples/shop/translations/nl/LC_MESSAGES/messages.po", kCatalog); },
         {de, fr, pot, root.path() / "examples/shop/translations/nl/LC_MESSAGES/messages.po"}},
        {"that folder renamed",
         [&] { fs::rename(root.path() / "examples/shop", root.path() / "examples/store"); },
         {de, fr, pot, root.path() / "examples/store/translations/nl/LC_MESSAGES/messages.po"}},
        {"and deleted", [&] { fs::remove_all(root.path() / "examples"); }, {de, fr, pot}},
    };
    for (const Step& step : steps) {
        step.change();
        ASSERT_TRUE(list_becomes(step.listed)) << step.name;
    }
    // Once a catalog written into the folder moved back shows up, that folder
    // is watched again.
    const fs::path admin = root.write("app/translations/fr/LC_MESSAGES/admin.po", kCatalog);
    ASSERT_TRUE(list_becomes({de, fr, pot, admin}));
    // Two watches more than at the start (the locale fr and its LC_MESSAGES),
    // none left below `examples`.
    EXPECT_TRUE(eventually([&] { return watches() == watched_at_start + 2; })) << watches();
}

// A translations folder outside the expected places, and the workspace
// itself, gone for a while (the watches taken down to the nearest folder
// still there) and written back: found again, and watched as before.
TEST_F(CatalogWatcherOnDisk, FoldersThatHeldCatalogsAreFollowedWhileGone) {
    const fs::path shop = root.write("src/shop/translations/de/LC_MESSAGES/messages.po", kCatalog);
    ASSERT_TRUE(list_becomes({de, pot, shop}));
    // The root, `app`, `babel`, the locale directory with its two levels, and
    // `src` with the four on the way to the catalog.
    const std::size_t all = 11;
    ASSERT_TRUE(eventually([&] { return watches() == all; })) << watches();
    const auto configured = [&] { return t.state.config.read()->extra_keywords == std::vector<std::string>{"lazy"}; };
    root.write("vorlane.toml", "extra_keywords = [\"lazy\"]\n");
    ASSERT_TRUE(eventually(configured));
    const auto write_all = [&] {
        root.write("vorlane.toml", "extra_keywords = [\"lazy\"]\n");
        root.write("app/__init__.py", "");
        root.write("app/translations/de/LC_MESSAGES/messages.po", kCatalog);
        root.write("babel/messages.pot", kCatalog);
        root.write("src/shop/translations/de/LC_MESSAGES/messages.po", kCatalog);
    };
    struct Step {
        std::string name;
        std::function<void()> change;
        std::vector<fs::path> listed;
        std::size_t watches;
    };
    const std::vector<Step> steps = {
        // `src`, and `src/shop` for the name `translations` alone.
        {"the translations folder removed",
         [&] { fs::remove_all(root.path() / "src/shop/translations"); },
         {de, pot},
         8},
        {"and written back", write_all, {de, pot, shop}, all},
        // The folder above it, for the root's name alone.
        {"the workspace removed", [&] { fs::remove_all(root.path()); }, {}, 1},
        {"and written back", write_all, {de, pot, shop}, all},
    };
    for (const Step& step : steps) {
        step.change();
        ASSERT_TRUE(list_becomes(step.listed)) << step.name;
        // Long enough for the rescan the change asked for (the watches lost
        // with the folder are gone before it): the pause of a user.
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(eventually([&] { return watches() == step.watches; })) << step.name << ": " << watches();
        // The root's configuration went and came back with it.
        EXPECT_EQ(configured(), !step.listed.empty()) << step.name;
    }
}

TEST_F(CatalogWatcherOnDisk, ALocaleDirectoryThatAppearsLater) {
    fs::remove_all(root.path() / "app/translations");
    ASSERT_TRUE(list_becomes({pot}));
    // As `pybabel init` makes it, in a package that had none.
    root.write("lib/__init__.py", "");
    const fs::path nl = root.write("lib/translations/nl/LC_MESSAGES/messages.po", kCatalog);
    ASSERT_TRUE(list_becomes({pot, nl}));
    const fs::path pt = root.write("lib/translations/pt/LC_MESSAGES/messages.po", kCatalog);
    ASSERT_TRUE(list_becomes({pot, nl, pt}));
}

// The root's configuration files are read again when written, and their
// problems shown; a locale directory they name that appears later is found.
TEST_F(CatalogWatcherOnDisk, FollowsTheRootsConfiguration) {
    root.write("vorlane.toml", "locale_dirs = [\"src/i18n\"]\n");
    ASSERT_TRUE(eventually([&] { return !t.state.config.read()->locale_dirs.empty(); }));
    EXPECT_TRUE(fired());
    const fs::path catalog = root.write("src/i18n/de/LC_MESSAGES/admin.po", kCatalog);
    ASSERT_TRUE(list_becomes({de, pot, catalog}));

    root.write("vorlane.toml", "locale_dirs = \"src/i18n\"\n");
    EXPECT_TRUE(t.channel->wait_until([](const std::vector<testing::SentMessage>& sent) {
        return std::any_of(sent.begin(), sent.end(),
                           [](const testing::SentMessage& m) { return m.method == "window/showMessage"; });
    }));
    EXPECT_TRUE(t.state.config.read()->locale_dirs.empty());
}

// Many folders at once, as a branch switch makes them: one rescan and one
// fire, once the burst is over (here: all of it queued before the task runs,
// and the channel closed after it, so no timing decides).
TEST(CatalogWatcher, ABurstOfFoldersGivesOneRescanAndOneFire) {
    TempDir root;
    TestServer t;
    t.state.workspace_root.set(root.path());
    testing::TriggerProbe probe{t.state};
    const fs::path kept = root.write("locales/de/LC_MESSAGES/messages.po", "");
    const fs::path dropped = root.path() / "locales/fr/LC_MESSAGES/messages.po";
    *t.state.catalog_files.write() = {kept, dropped};
    std::vector<fs::path> listed = {kept};
    auto [sender, receiver] = make_unbounded_channel<WatchResult>();
    sender.send(WatchResult::ok({WatchEventKind::Remove, {dropped}}));
    sender.send(WatchResult::ok({WatchEventKind::Remove, {root.path() / "locales/fr"}, true}));
    for (int i = 0; i < 40; ++i) {
        const fs::path locale = root.path() / "locales" / ("l" + std::to_string(i));
        listed.push_back(root.write(locale / "LC_MESSAGES/messages.po", ""));
        sender.send(WatchResult::ok({WatchEventKind::Create, {locale, listed.back()}, true}));
        sender.send(WatchResult::ok({WatchEventKind::Modify, {listed.back()}}));
    }
    { auto closing = std::move(sender); }
    const CatalogWatcherRun run = catalog_watcher_task(std::move(receiver), t.server, root.path(), 1h, 1h);
    EXPECT_EQ(run.rescans, 1u);
    EXPECT_EQ(run.fires, 1u);
    EXPECT_TRUE(probe.pending());
    std::vector<fs::path> now = *t.state.catalog_files.read();
    std::sort(now.begin(), now.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(now, listed);
}

// File events alone fire once for the burst, without a rescan; a lost event
// (the kernel's queue overflowed) rescans and fires.
TEST(CatalogWatcher, FileEventsFireOnceAndLostEventsRescan) {
    TempDir root;
    TestServer t;
    t.state.workspace_root.set(root.path());
    const fs::path de = root.write("locales/de/LC_MESSAGES/messages.po", "");
    const fs::path unlisted = root.write("locales/fr/LC_MESSAGES/messages.po", "");
    struct Case {
        std::string name;
        std::vector<WatchResult> events;
        CatalogWatcherRun run;
        std::vector<fs::path> listed;
    };
    std::vector<Case> cases;
    cases.push_back({"writes", {}, {0, 1}, {de}});
    for (int i = 0; i < 10; ++i) cases.back().events.push_back(WatchResult::ok({WatchEventKind::Modify, {de}}));
    cases.push_back({"events lost", {WatchResult::err("overflow")}, {1, 1}, {de, unlisted}});
    cases.push_back(
        {"nothing of interest", {WatchResult::ok({WatchEventKind::Modify, {root.path() / "x.py"}})}, {0, 0}, {de}});
    for (Case& c : cases) {
        *t.state.catalog_files.write() = {de};
        auto [sender, receiver] = make_unbounded_channel<WatchResult>();
        for (WatchResult& event : c.events) sender.send(std::move(event));
        { auto closing = std::move(sender); }
        const CatalogWatcherRun run = catalog_watcher_task(std::move(receiver), t.server, root.path(), 1h, 1h);
        EXPECT_EQ(run.rescans, c.run.rescans) << c.name;
        EXPECT_EQ(run.fires, c.run.fires) << c.name;
        std::vector<fs::path> now = *t.state.catalog_files.read();
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, c.listed) << c.name;
    }
}

TEST(CatalogWatcher, AMissingDirectoryIsNotWatchedAndTheWatcherStillStored) {
    TempDir root;
    TestServer t;
    auto events = start_catalog_watcher(t.server, {{root.path() / "missing", true}, {root.path(), false}});
    ASSERT_TRUE(events.has_value());
    ASSERT_NE(t.state.catalog_watcher.get(), nullptr);
    EXPECT_EQ((*t.state.catalog_watcher.get())->watch_count(), 1u);
    // A second watcher is dropped: no events from it.
    EXPECT_FALSE(start_catalog_watcher(t.server, {{root.path(), false}}).has_value());
}

}  // namespace
}  // namespace vorlane
