#include "server/tasks/rebuild_task.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

#include "server/handlers/document_sync.h"
#include "server/server_fixture.h"
#include "server/tasks/startup_task.h"
#include "test_support/temp_dir.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::SentMessage;
using testing::TestServer;

constexpr const char* kCatalog =
    "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
    "msgid \"Hello\"\nmsgstr \"Hallo\"\n\n#, fuzzy\nmsgid \"Bye\"\nmsgstr \"Tschau\"\n";

std::vector<nlohmann::json> publishes_for(const std::vector<SentMessage>& sent, const std::string& uri) {
    std::vector<nlohmann::json> found;
    for (const SentMessage& message : sent) {
        if (message.method == "textDocument/publishDiagnostics" && message.params["uri"] == uri) {
            found.push_back(message.params["diagnostics"]);
        }
    }
    return found;
}

std::vector<std::string> codes_of(const nlohmann::json& diagnostics) {
    std::vector<std::string> codes;
    for (const auto& d : diagnostics) codes.push_back(d["code"]);
    return codes;
}

long fuzzy_count(const nlohmann::json& diagnostics) {
    const std::vector<std::string> codes = codes_of(diagnostics);
    return std::count(codes.begin(), codes.end(), "po/fuzzy");
}

TEST(Rebuild, AFileListedTwiceIsLoadedOnce) {
    TempDir root;
    const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
    TestServer t;
    *t.state.catalog_files.write() = {po, root.path() / "locales/de//LC_MESSAGES/./messages.po"};
    rebuild_catalog_index(t.server);
    EXPECT_EQ(entries_in_catalog_file(*t.state.index.read(), po).size(), 3u);  // header and two messages
    const auto published = publishes_for(t.channel->sent(), *path_to_uri(po));
    ASSERT_EQ(published.size(), 1u);
    const std::vector<std::string> codes = codes_of(published[0]);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "po/fuzzy"), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "po/duplicate-id"), 0);
}

// The one Error of a catalog that cannot be loaded, at its line.
nlohmann::json load_error_list(std::uint32_t row, const std::string& message) {
    nlohmann::json position{{"line", row}, {"character", 0}};
    return nlohmann::json::array({{{"range", {{"start", position}, {"end", position}}},
                                   {"severity", 1},
                                   {"source", "vorlane"},
                                   {"message", message}}});
}

// An open catalog's editor text is loaded in place of its file. When that
// text does not load, the index keeps the file's entries (the sources are
// still checked against them), while the catalog shows the fault of the text
// the editor has, and the record names it; once the text loads again, its
// findings come back.
TEST(Rebuild, OpenCatalogTextWinsUnlessItDoesNotParse) {
    TempDir root;
    const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
    TestServer t = TestServer::inline_tasks();
    *t.state.catalog_files.write() = {po};
    const std::string uri = *path_to_uri(po);

    std::string edited = kCatalog;
    edited.erase(edited.find("#, fuzzy\n"), 9);
    store_open_document(t, uri, edited);
    rebuild_catalog_index(t.server);
    EXPECT_EQ(fuzzy_count(publishes_for(t.channel->sent(), uri).back()), 0);

    store_open_document(t, uri, "msgid \"\"\nmsgstr \"X\"\n\nmsgid \"unterminated\nmsgstr", 2);
    rebuild_catalog_index(t.server);
    EXPECT_EQ(entries_in_catalog_file(*t.state.index.read(), po).size(), 3u);
    EXPECT_EQ(publishes_for(t.channel->sent(), uri).back(), load_error_list(3, "line 4: unterminated string"));
    EXPECT_EQ(*t.state.unloadable_catalogs.read(),
              (std::map<PathKey, CatalogLoadError>{{PathKey(po), {po.string(), 4, "unterminated string"}}}));

    store_open_document(t, uri, kCatalog, 3);
    rebuild_catalog_index(t.server);
    EXPECT_EQ(fuzzy_count(publishes_for(t.channel->sent(), uri).back()), 1);
    EXPECT_TRUE(t.state.unloadable_catalogs.read()->empty());
}

// A closed catalog that cannot be loaded is published with its one Error,
// which `select` does not hide, in place of its catalog and project
// findings; repaired, it gets its findings again.
TEST(Rebuild, AClosedCatalogThatCannotBeLoadedShowsItsError) {
    TempDir root;
    const std::string broken = std::string(kCatalog) + "\nmsgid \"Late\"\nmsgstr \"Spaet\n";
    const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", broken);
    root.write("app.py", "_(\"Hello\")\n");
    TestServer t = TestServer::inline_tasks();
    t.state.workspace_root.set(root.path());
    t.state.config.write()->diagnostics.select = {"po/fuzzy"};
    *t.state.catalog_files.write() = {po};
    const std::string uri = *path_to_uri(po);

    rebuild_catalog_index(t.server);
    EXPECT_EQ(publishes_for(t.channel->sent(), uri).back(), load_error_list(12, "line 13: unterminated string"));
    EXPECT_EQ(t.state.unloadable_catalogs.read()->size(), 1u);

    root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
    rebuild_catalog_index(t.server);
    EXPECT_EQ(codes_of(publishes_for(t.channel->sent(), uri).back()), std::vector<std::string>{"po/fuzzy"});
    EXPECT_TRUE(t.state.unloadable_catalogs.read()->empty());
}

// A catalog that leaves the list (deleted or renamed on disk) gets one empty
// list from the next rebuild, whether it showed findings or its load Error;
// one open in the editor keeps what its own lint shows until it is closed.
TEST(Rebuild, CatalogsThatLeaveTheListAreClearedOnce) {
    TempDir root;
    const fs::path de = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
    const fs::path fr = root.write("locales/fr/LC_MESSAGES/messages.po", "msgid \"\"\nmsgstr \"open\n");
    const fs::path nl = root.write("locales/nl/LC_MESSAGES/messages.po", kCatalog);
    const fs::path pt = root.write("locales/pt/LC_MESSAGES/messages.po", kCatalog);
    const std::string de_uri = *path_to_uri(de), fr_uri = *path_to_uri(fr), nl_uri = *path_to_uri(nl),
                      pt_uri = *path_to_uri(pt);
    TestServer t = TestServer::inline_tasks();
    store_open_document(t, nl_uri, kCatalog);
    *t.state.catalog_files.write() = {de, fr, nl, pt};
    rebuild_catalog_index(t.server);
    ASSERT_EQ(fuzzy_count(publishes_for(t.channel->sent(), de_uri).at(0)), 1);
    ASSERT_EQ(publishes_for(t.channel->sent(), fr_uri).at(0).size(), 1u);  // the load Error

    *t.state.catalog_files.write() = {pt};
    rebuild_catalog_index(t.server);
    for (const std::string& uri : {de_uri, fr_uri}) {
        const auto published = publishes_for(t.channel->sent(), uri);
        ASSERT_EQ(published.size(), 2u) << uri;
        EXPECT_TRUE(published[1].empty()) << uri;
    }
    EXPECT_EQ(publishes_for(t.channel->sent(), pt_uri).size(), 2u);  // still listed: its findings again

    // The open one had only its own lint's lists; closed, it gets one empty list.
    const std::size_t nl_before = publishes_for(t.channel->sent(), nl_uri).size();
    t.state.open_documents.remove(nl_uri);
    rebuild_catalog_index(t.server);
    rebuild_catalog_index(t.server);
    const auto nl_published = publishes_for(t.channel->sent(), nl_uri);
    ASSERT_EQ(nl_published.size(), nl_before + 1);
    EXPECT_TRUE(nl_published.back().empty());
    EXPECT_EQ(publishes_for(t.channel->sent(), de_uri).size(), 2u);
    EXPECT_EQ(publishes_for(t.channel->sent(), fr_uri).size(), 2u);
}

// A listed catalog whose file is gone (deleted, or its folder moved away,
// and no watcher said so) leaves the list and gets an empty list, not a load
// Error; one that is there but cannot be read still shows its Error.
TEST(Rebuild, AListedCatalogThatIsGoneLeavesTheList) {
    TempDir root;
    TempDir elsewhere;
    const fs::path de = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
    const fs::path fr = root.write("locales/fr/LC_MESSAGES/messages.po", kCatalog);
    const fs::path nl = root.write("locales/nl/LC_MESSAGES/messages.po", kCatalog);
    const fs::path pt = root.mkdir("locales/pt/LC_MESSAGES/messages.po");  // a directory
    TestServer t = TestServer::inline_tasks();
    *t.state.catalog_files.write() = {de, fr, nl, pt};
    rebuild_catalog_index(t.server);
    ASSERT_EQ(fuzzy_count(publishes_for(t.channel->sent(), *path_to_uri(fr)).at(0)), 1);
    ASSERT_EQ(t.state.unloadable_catalogs.read()->size(), 1u);

    fs::remove(fr);
    fs::rename(root.path() / "locales/nl", elsewhere.path() / "nl");
    rebuild_catalog_index(t.server);
    EXPECT_EQ(*t.state.catalog_files.read(), (std::vector<fs::path>{de, pt}));
    EXPECT_EQ(t.state.unloadable_catalogs.read()->size(), 1u);
    EXPECT_TRUE(t.state.unloadable_catalogs.read()->contains(PathKey(pt)));
    for (const fs::path& path : {fr, nl}) {
        const auto published = publishes_for(t.channel->sent(), *path_to_uri(path));
        ASSERT_EQ(published.size(), 2u) << path;
        EXPECT_TRUE(published[1].empty()) << path;
    }
    EXPECT_EQ(publishes_for(t.channel->sent(), *path_to_uri(pt)).back().size(), 1u);  // its Error
    EXPECT_EQ(fuzzy_count(publishes_for(t.channel->sent(), *path_to_uri(de)).back()), 1);
}

TEST(Rebuild, EmptyCatalogListStillChecksOpenDocuments) {
    TestServer t = TestServer::inline_tasks();
    store_open_document(t, "file:///p/app.py", "_(\"Hello\")\n");
    store_open_document(t, "file:///p/babel.cfg", "[python: **.py]\n");
    t.state.inlay_hint_refresh = true;
    rebuild_catalog_index(t.server);
    const auto sent = t.channel->sent();
    ASSERT_EQ(sent.size(), 3u);  // the two open documents, then the refresh
    EXPECT_EQ(codes_of(publishes_for(sent, "file:///p/app.py").at(0)), std::vector<std::string>{"msg/unknown-id"});
    EXPECT_TRUE(publishes_for(sent, "file:///p/babel.cfg").at(0).empty());
    EXPECT_EQ(sent.back().method, "workspace/inlayHint/refresh");
}

// Before the first index a source's lint would find every call unknown: it
// publishes nothing until the first rebuild (or, when none will come, the
// start-up) lints it. Catalogs publish at once; with no entries indexed
// their rules find nothing.
TEST(Rebuild, SourcesOpenedBeforeTheFirstIndexWaitForIt) {
    TempDir root;
    const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
    const std::string po_uri = *path_to_uri(po);
    const std::string py_uri = "file:///p/app.py";
    const std::string source = "_(\"Hello\")\n_(\"Nope\")\n";
    struct Case {
        const char* name;
        std::function<void(TestServer&)> first_index;
        std::vector<std::string> codes;  // of the source's one publish
    };
    const std::vector<Case> cases = {
        {"the first rebuild", [](TestServer& t) { rebuild_catalog_index(t.server); }, {"msg/unknown-id"}},
        // No workspace root: no rebuild follows the start-up, the empty index stays.
        {"a start-up without root",
         [](TestServer& t) { initialized_task(t.server); },
         {"msg/unknown-id", "msg/unknown-id"}},
    };
    for (const Case& c : cases) {
        TestServer t = TestServer::inline_tasks();
        *t.state.catalog_files.write() = {po};
        on_did_open(t.server, {py_uri, source, 1});
        on_did_change(t.server, {py_uri, 2, {{std::nullopt, source}}});
        on_did_open(t.server, {po_uri, kCatalog, 1});
        EXPECT_TRUE(publishes_for(t.channel->sent(), py_uri).empty()) << c.name;
        const auto catalog = publishes_for(t.channel->sent(), po_uri);
        ASSERT_EQ(catalog.size(), 1u) << c.name;
        EXPECT_TRUE(catalog[0].empty()) << c.name;

        c.first_index(t);
        const auto published = publishes_for(t.channel->sent(), py_uri);
        ASSERT_EQ(published.size(), 1u) << c.name;
        EXPECT_EQ(codes_of(published[0]), c.codes) << c.name;
        on_did_save(t.server, {py_uri, std::nullopt});  // from now on every lint publishes
        EXPECT_EQ(publishes_for(t.channel->sent(), py_uri).size(), 2u) << c.name;
    }
}

// The project findings stay with an open catalog: the rebuild's publish of
// it (through its own lint) has them, and so has its next didOpen.
TEST(Rebuild, AnOpenCatalogKeepsItsProjectFindings) {
    TempDir root;
    const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
    root.write("app.py", "_(\"Hello\")\n");
    TestServer t = TestServer::inline_tasks();
    t.state.workspace_root.set(root.path());
    *t.state.catalog_files.write() = {po};
    const std::string uri = *path_to_uri(po);
    store_open_document(t, uri, kCatalog);
    rebuild_catalog_index(t.server);
    const std::vector<std::string> expected{"po/fuzzy", "proj/unused-id"};
    auto published = publishes_for(t.channel->sent(), uri);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(codes_of(published[0]), expected);

    on_did_open(t.server, {uri, kCatalog, 2});
    published = publishes_for(t.channel->sent(), uri);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(codes_of(published[1]), expected);
}

// Runs one rebuild whose only catalog, `po`, is a pipe: `meanwhile` runs
// while the rebuild waits to load it, then the catalog text arrives.
void rebuild_while_loading(TestServer& t, const fs::path& po, const std::function<void()>& meanwhile) {
    ASSERT_EQ(::mkfifo(po.c_str(), 0600), 0);
    *t.state.catalog_files.write() = {po};
    std::thread rebuild([&] { rebuild_catalog_index(t.server); });
    {
        std::ofstream writer(po);  // opens once the rebuild has begun loading
        meanwhile();
        writer << kCatalog;
    }
    rebuild.join();
}

TEST(Rebuild, ADocumentOpenedWhileCatalogsLoadIsCheckedAgainstTheNewIndex) {
    TempDir root;
    const fs::path po = root.mkdir("locales/de/LC_MESSAGES") / "messages.po";
    TestServer t = TestServer::inline_tasks();
    const std::string uri = "file:///p/app.py";
    rebuild_while_loading(t, po, [&] {
        // Its didOpen was checked against the index still in place.
        store_open_document(t, uri, "_(\"Hello\")\n");
    });
    const auto published = publishes_for(t.channel->sent(), uri);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published[0].empty());  // "Hello" is translated in the new index
}

TEST(Rebuild, ADocumentClosedWhileCatalogsLoadCountsWithItsFileOnDisk) {
    TempDir root;
    const fs::path po = root.mkdir("locales/de/LC_MESSAGES") / "messages.po";
    const fs::path app = root.write("app.py", "_(\"Hello\")\n_(\"Bye\")\n");
    TestServer t;
    t.state.workspace_root.set(root.path());
    const std::string uri = *path_to_uri(app);
    store_open_document(t, uri, "");
    rebuild_while_loading(t, po, [&] { t.state.open_documents.remove(uri); });
    const auto published = publishes_for(t.channel->sent(), *path_to_uri(po));
    ASSERT_EQ(published.size(), 1u);
    const std::vector<std::string> codes = codes_of(published[0]);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "proj/unused-id"), 0);
}

// Counts rebuilds through the refresh request each one ends with.
std::size_t rebuild_count(const std::vector<SentMessage>& sent) {
    std::size_t count = 0;
    for (const SentMessage& message : sent) count += message.method == "workspace/inlayHint/refresh";
    return count;
}

// The task's channel runs on a manual clock: the quiet period ends when the
// test moves the clock past it, and only then.
TEST(RebuildTask, FiresWithinTheQuietPeriodFoldIntoOneRebuild) {
    TestServer t;
    t.state.inlay_hint_refresh = true;
    auto channel = make_rebuild_channel_with_manual_clock();
    const ManualRebuildClock clock = channel.clock;
    auto sender = std::make_optional<RebuildSender>(std::move(channel.sender));
    auto receiver = std::make_shared<RebuildReceiver>(std::move(channel.receiver));
    std::thread task([&] { rebuild_catalog_index_task(t.server, std::move(*receiver), 250ms); });

    // Fires keep coming less than the quiet period apart: no rebuild yet.
    for (int i = 0; i < 10; ++i) {
        sender->send();
        clock.wait_until_receiver_waits();
        clock.advance(25ms);
    }
    clock.wait_until_receiver_waits();
    EXPECT_EQ(rebuild_count(t.channel->sent()), 0u);
    clock.advance(250ms);
    ASSERT_TRUE(t.channel->wait_until([](const auto& sent) { return rebuild_count(sent) == 1; }));
    clock.wait_until_receiver_waits();
    clock.advance(400ms);
    clock.wait_until_receiver_waits();
    EXPECT_EQ(rebuild_count(t.channel->sent()), 1u);

    // A second burst: one more.
    for (int i = 0; i < 5; ++i) sender->send();
    clock.wait_until_receiver_waits();
    clock.advance(250ms);
    ASSERT_TRUE(t.channel->wait_until([](const auto& sent) { return rebuild_count(sent) == 2; }));

    // Without its sender (a second `initialized` drops it) the task ends.
    sender.reset();
    task.join();
    EXPECT_EQ(rebuild_count(t.channel->sent()), 2u);
}

// The rebuild task over `t` (tasks inline) on a manual clock with a quiet
// period of 1 s: a fire (the scan and the catalog loads it starts are over
// once the task waits), half the period, `meanwhile`, a second fire when
// asked, then the end of the period. The first list published for the
// catalog `po`; none when it never comes.
std::optional<nlohmann::json> first_list_of_a_quiet_period(TestServer& t, const fs::path& po,
                                                           const std::function<void()>& meanwhile, bool second_fire) {
    auto channel = make_rebuild_channel_with_manual_clock();
    const ManualRebuildClock clock = channel.clock;
    auto sender = std::make_optional<RebuildSender>(std::move(channel.sender));
    auto receiver = std::make_shared<RebuildReceiver>(std::move(channel.receiver));
    std::thread task([&] { rebuild_catalog_index_task(t.server, std::move(*receiver), 1s); });

    sender->send();
    clock.wait_until_receiver_waits();
    clock.advance(500ms);
    meanwhile();
    if (second_fire) sender->send();
    clock.wait_until_receiver_waits();
    clock.advance(1s);
    const std::string uri = *path_to_uri(po);
    const bool published = t.channel->wait_until([&](const auto& sent) { return !publishes_for(sent, uri).empty(); });
    sender.reset();
    task.join();
    if (!published) return std::nullopt;
    return publishes_for(t.channel->sent(), uri).at(0);
}

// The workspace scan starts at the first fire of a quiet period and serves
// that rebuild: a later fire of the same period starts no other, but a
// keyword change during the period makes the rebuild scan again. The tasks
// run inline, so the early scan is over once the task waits out the period.
TEST(RebuildTask, TheScanStartedAtTheFirstFireServesItsRebuild) {
    struct Case {
        const char* name;
        const char* source;  // app.py at the first fire
        std::function<void(TestServer&, TempDir&)> meanwhile;  // before the second fire
        long unused_ids;  // "Bye" is never called; "Hello" is when the right scan counts
    };
    const std::vector<Case> cases{
        // A second scan would read the file without its call.
        {"later_fire_starts_no_scan", "_(\"Hello\")\n",
         [](TestServer&, TempDir& root) { root.write("app.py", "print(1)\n"); }, 1},
        // The early scan did not know `tr` as a keyword.
        {"keyword_change_discards_the_scan", "tr(\"Hello\")\n",
         [](TestServer& t, TempDir&) { t.state.config.write()->extra_keywords = {"tr"}; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
        root.write("app.py", c.source);
        TestServer t = TestServer::inline_tasks();
        t.state.workspace_root.set(root.path());
        *t.state.catalog_files.write() = {po};
        const std::optional<nlohmann::json> list = first_list_of_a_quiet_period(
            t, po, [&] { c.meanwhile(t, root); }, /*second_fire=*/true);
        ASSERT_TRUE(list);
        const std::vector<std::string> codes = codes_of(*list);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "proj/unused-id"), c.unused_ids);
    }
}

// The catalogs are loaded at the first fire of a quiet period too, and serve
// its rebuild unless a later fire of the period says something changed: then
// the rebuild loads them again. (A change on disk comes with a fire of its
// own, from the watcher; without one the early loads count.)
TEST(RebuildTask, TheCatalogsLoadedAtTheFirstFireServeItsRebuildUnlessAnotherFireCame) {
    constexpr const char* kWithoutFuzzy =
        "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        "msgid \"Hello\"\nmsgstr \"Hallo\"\n";
    struct Case {
        const char* name;
        bool second_fire;  // after the catalog changed on disk
        long fuzzy;  // in the published list
    };
    for (const Case& c : {Case{"a_later_fire_loads_again", true, 0}, Case{"no_later_fire_keeps_the_loads", false, 1}}) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
        TestServer t = TestServer::inline_tasks();
        t.state.workspace_root.set(root.path());
        *t.state.catalog_files.write() = {po};
        const std::optional<nlohmann::json> list = first_list_of_a_quiet_period(
            t, po, [&] { root.write("locales/de/LC_MESSAGES/messages.po", kWithoutFuzzy); }, c.second_fire);
        ASSERT_TRUE(list);
        EXPECT_EQ(fuzzy_count(*list), c.fuzzy);
    }
}

}  // namespace
}  // namespace vorlane
