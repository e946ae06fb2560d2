/*
 * Tests for handle_did_change_watched_files against real temporary trees. Each case checks three
 * outcomes: the returned count of rebuild-trigger fires, the resulting catalog_files list, and
 * whether configuration was reloaded. The workspace's vorlane.toml sets extra_keywords to ["tr"],
 * so a reload shows up as exactly that value in state. TriggerProbe reports whether a fire is
 * pending, which must agree with a non-zero count. The tables cover batches of events, open
 * documents, folders, symlinks, paths outside the workspace, and servers without a root.
 */
#include "server/handlers/watched_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "server/catalog_paths.h"
#include "server/server_fixture.h"
#include "test_support/temp_dir.h"
#include "util/uri.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using testing::TestServer;

// These are the LSP FileChangeType values for Created, Changed and Deleted.
constexpr int kCreated = 1;
constexpr int kChanged = 2;
constexpr int kDeleted = 3;

struct WatchedFilesCase {
    std::string name;
    std::vector<std::string> listed_before;  // relative to the root
    std::vector<std::string> open;  // relative paths of open documents
    std::vector<std::pair<std::string, int>> events;
    std::vector<std::string> listed_after;
    // The handler's expected return value. A non-zero value also means the probe must see a
    // pending fire.
    std::size_t fires;
    bool config_reloaded;
};

const std::string kDe = "locales/de/LC_MESSAGES/messages.po";
const std::string kFr = "locales/fr/LC_MESSAGES/messages.po";
const std::string kPot = "locales/messages.pot";

TEST(DidChangeWatchedFiles, Table) {
    // Traces: in the first case fr stays, pot is removed and de is appended, giving {fr, de} with
    // one fire for the whole batch. Each configuration event fires separately while catalog
    // changes share one fire, so two config events plus one catalog make 3. Exact repeats in a row
    // collapse, giving 1 + 1 = 2. Matching is case-sensitive, so .PO and Babel.cfg are ignored.
    // Deleting a folder, with or without a trailing slash, unlists every catalog below it.
    const std::vector<WatchedFilesCase> cases = {
        {"create, change and delete of three catalogs: one fire after the batch",
         {kFr, kPot},
         {},
         {{kDe, kCreated}, {kFr, kChanged}, {kPot, kDeleted}},
         {kFr, kDe},
         1,
         false},
        {"changed for an unlisted catalog adds nothing but fires", {}, {}, {{kDe, kChanged}}, {}, 1, false},
        {"created for a listed catalog keeps one copy", {kDe}, {}, {{kDe, kCreated}}, {kDe}, 1, false},
        {"created with another spelling keeps one copy",
         {kDe},
         {},
         {{"locales/de//LC_MESSAGES/./messages.po", kCreated}},
         {kDe},
         1,
         false},
        {"deleted removes the listed path", {kDe, kFr}, {}, {{kDe, kDeleted}}, {kFr}, 1, false},
        {"an open catalog's change touches nothing", {kDe}, {kDe}, {{kDe, kChanged}}, {kDe}, 0, false},
        {"an open catalog's creation still lists it", {}, {kDe}, {{kDe, kCreated}}, {kDe}, 1, false},
        {"an open catalog's deletion still unlists it", {kDe}, {kDe}, {{kDe, kDeleted}}, {}, 1, false},
        {"two configuration events reload twice, a catalog adds one fire",
         {},
         {},
         {{"vorlane.toml", kChanged}, {kDe, kCreated}, {"sub/dir/pyproject.toml", kDeleted}},
         {kDe},
         3,
         true},
        {"a configuration file in any directory reloads from the root",
         {},
         {},
         {{"deep/babel.cfg", kCreated}},
         {},
         1,
         true},
        {"a folder deleted or moved away unlists what was listed below it",
         {kDe, kFr, kPot},
         {},
         {{"locales/de", kDeleted}, {"locales/fr/", kDeleted}},
         {kPot},
         1,
         false},
        {"a catalog listed earlier in the batch goes with its folder",
         {kFr},
         {},
         {{"src/x.py", kDeleted}, {kDe, kCreated}, {"locales/de", kDeleted}, {"locales/fr", kDeleted}},
         {},
         1,
         false},
        {"a path deleted with nothing listed below it changes nothing",
         {kDe},
         {},
         {{"src", kDeleted}},
         {kDe},
         0,
         false},
        {"the same event twice in a row counts once",
         {},
         {},
         {{"vorlane.toml", kChanged}, {"vorlane.toml", kChanged}, {kDe, kCreated}, {kDe, kCreated}},
         {kDe},
         2,
         true},
        {"other files are ignored",
         {kDe},
         {},
         {{"locales/de/LC_MESSAGES/messages.mo", kCreated},
          {"app.py", kChanged},
          {"locales/X.PO", kCreated},
          {"README", kDeleted},
          {"Babel.cfg", kChanged}},
         {kDe},
         0,
         false},
    };
    for (const WatchedFilesCase& c : cases) {
        TempDir root;
        // The configuration a reload would read, written before the server is built.
        root.write("vorlane.toml", "extra_keywords = [\"tr\"]\n");
        TestServer t;
        t.state.workspace_root.set(root.path());
        testing::TriggerProbe probe(t.state);
        // Listed paths go straight into state without a workspace walk. They are not written to
        // disk.
        for (const std::string& listed : c.listed_before)
            t.state.catalog_files.write()->push_back(root.path() / listed);
        for (const std::string& open : c.open) {
            // Open documents are keyed by URI. An open catalog's change fires nothing, but
            // creation and deletion still update the list.
            t.state.open_documents.insert_or_assign(*path_to_uri(root.path() / open), OpenDocument{});
        }
        DidChangeWatchedFilesParams params;
        for (const auto& [relative, type] : c.events) {
            // A created file is there when its event is handled.
            if (type == kCreated) root.write(relative, "");
            params.changes.push_back({*path_to_uri(root.path() / relative), type});
        }

        // The return value is the number of trigger fires, not the number of events.
        EXPECT_EQ(handle_did_change_watched_files(t.server, params), c.fires) << c.name;
        std::vector<fs::path> expected;
        for (const std::string& listed : c.listed_after) expected.push_back(root.path() / listed);
        // The comparison is ordered: new catalogs are appended at the end and deletions keep the
        // rest in place.
        EXPECT_EQ(*t.state.catalog_files.read(), expected) << c.name;
        EXPECT_EQ(probe.pending(), c.fires > 0) << c.name;
        EXPECT_EQ(t.state.config.read()->extra_keywords == std::vector<std::string>{"tr"}, c.config_reloaded) << c.name;
    }
}

// A folder created or moved in is reported alone: the catalogs the workspace
// walk finds below it are listed.
TEST(DidChangeWatchedFiles, AFolderCreatedListsTheCatalogsBelowIt) {
    TempDir root;
    // The .pot directly under locales/fr counts as a catalog, the .mo does not, and kept/x.po is
    // reachable only through the link.
    const fs::path fr = root.write(kFr, "");
    const fs::path pot = root.write("locales/fr/messages.pot", "");
    root.write("locales/fr/LC_MESSAGES/messages.mo", "");
    root.write("src/app.py", "");
    root.write("kept/x.po", "");
    fs::create_directory_symlink(root.path() / "kept", root.path() / "linked");
    TestServer t;
    t.state.workspace_root.set(root.path());
    testing::TriggerProbe probe(t.state);
    const auto created = [&](std::vector<std::string> relative) {
        DidChangeWatchedFilesParams params;
        for (const std::string& path : relative) params.changes.push_back({*path_to_uri(root.path() / path), kCreated});
        return handle_did_change_watched_files(t.server, params);
    };
    // "missing" does not exist, src holds no catalog, and the walk does not follow the linked
    // directory.
    EXPECT_EQ(created({"src", "src/app.py", "linked", "missing"}), 0u);  // no catalog below; a link is not entered
    EXPECT_TRUE(t.state.catalog_files.read()->empty());
    EXPECT_EQ(created({"locales"}), 1u);
    std::vector<fs::path> listed = *t.state.catalog_files.read();
    // Sorted because the order in which the walk lists files is not fixed.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<fs::path>{fr, pot}));
    // Reporting a folder again adds nothing new, so there is nothing to fire.
    EXPECT_EQ(created({"locales/fr"}), 0u);  // listed already
}

// Only what the start-up walk of the workspace would find counts: editors
// that serve several folders report the others' files too, and a client may
// name any path. Beside the workspace `ws` lies `other`, a project with
// catalogs and a configuration of its own; `ws/linked` links to it.
TEST(DidChangeWatchedFiles, OnlyTheWorkspaceCounts) {
    const std::string kWsDe = "ws/locales/de/LC_MESSAGES/messages.po";
    const std::string kOtherFr = "other/locales/fr/LC_MESSAGES/messages.po";
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, int>> events;  // below the base folder, or a whole URI
        std::vector<std::string> listed_after;  // below the base folder
        std::size_t fires;
        bool config_reloaded;
    };
    const std::vector<Case> cases = {
        {"a folder outside created", {{"other", kCreated}, {"other/locales", kCreated}}, {kWsDe}, 0, false},
        {"the file system's root created", {{"file:///", kCreated}}, {kWsDe}, 0, false},
        {"the folder above the workspace created", {{"", kCreated}}, {kWsDe}, 0, false},
        {"a catalog outside created, changed, deleted",
         {{kOtherFr, kCreated}, {kOtherFr, kChanged}, {kOtherFr, kDeleted}},
         {kWsDe},
         0,
         false},
        {"the file system's root, or the folder above, deleted",
         {{"file:///", kDeleted}, {"", kDeleted}},
         {kWsDe},
         0,
         false},
        {"a configuration file outside",
         {{"other/vorlane.toml", kChanged}, {"other/pyproject.toml", kCreated}, {"babel.cfg", kDeleted}},
         {kWsDe},
         0,
         false},
        {"a path that leads out through ..",
         {{"ws/../other", kCreated}, {"ws/locales/../../other/locales/fr/LC_MESSAGES/messages.po", kCreated}},
         {kWsDe},
         0,
         false},
        {"a linked folder, what lies behind it, and a linked catalog",
         {{"ws/linked", kCreated},
          {"ws/linked/locales", kCreated},
          {"ws/linked/locales/fr/LC_MESSAGES/messages.po", kCreated},
          {"ws/locales/linked.pot", kCreated}},
         {kWsDe},
         0,
         false},
        {"a catalog gone again by the time its creation is handled",
         {{"ws/locales/nl/LC_MESSAGES/messages.po", kCreated}},
         {kWsDe},
         0,
         false},
        {"the workspace folder itself created lists what the start-up walk finds",
         {{"ws", kCreated}},
         {kWsDe, "ws/locales/es/LC_MESSAGES/messages.po"},
         1,
         false},
        {"a configuration file anywhere in the workspace reloads",
         {{"ws/sub/vorlane.toml", kChanged}},
         {kWsDe},
         1,
         true},
    };
    for (const Case& c : cases) {
        TempDir base;
        const fs::path root = base.mkdir("ws");
        base.write("ws/vorlane.toml", "extra_keywords = [\"tr\"]\n");
        base.write(kWsDe, "");
        base.write("ws/locales/es/LC_MESSAGES/messages.po", "");
        base.write("other/vorlane.toml", "");
        base.write("other/pyproject.toml", "");
        base.write(kOtherFr, "");
        base.write("other/locales/messages.pot", "");
        // Both a directory link and a file link point from inside ws into other, so a walk of ws
        // would reach other's files only through them.
        fs::create_directory_symlink(base.path() / "other", root / "linked");
        fs::create_symlink(base.path() / "other/locales/messages.pot", root / "locales/linked.pot");
        TestServer t;
        t.state.workspace_root.set(root);
        testing::TriggerProbe probe(t.state);
        // Only de starts listed, so es can appear only through a walk.
        t.state.catalog_files.write()->push_back(base.path() / kWsDe);
        DidChangeWatchedFilesParams params;
        for (const auto& [where, type] : c.events) {
            // Entries starting with "file:" are used as URIs unchanged. All others are resolved
            // below the base folder.
            const bool uri = where.starts_with("file:");
            params.changes.push_back({uri ? where : *path_to_uri(base.path() / where), type});
        }

        EXPECT_EQ(handle_did_change_watched_files(t.server, params), c.fires) << c.name;
        std::vector<fs::path> expected;
        for (const std::string& listed : c.listed_after) expected.push_back(base.path() / listed);
        EXPECT_EQ(*t.state.catalog_files.read(), expected) << c.name;
        EXPECT_EQ(probe.pending(), c.fires > 0) << c.name;
        EXPECT_EQ(t.state.config.read()->extra_keywords == std::vector<std::string>{"tr"}, c.config_reloaded) << c.name;
    }
}

// Without a workspace nothing was scanned, and no path is the workspace's.
TEST(DidChangeWatchedFiles, WithoutRootNothingCounts) {
    TempDir dir;
    const fs::path catalog = dir.write(kDe, "");
    TestServer t;
    // No workspace_root is set, so even a configuration file and a catalog in the directory count
    // for nothing.
    testing::TriggerProbe probe(t.state);
    DidChangeWatchedFilesParams params{{{*path_to_uri(dir.path() / "vorlane.toml"), kChanged},
                                        {*path_to_uri(catalog), kCreated},
                                        {*path_to_uri(dir.path()), kCreated}}};
    EXPECT_EQ(handle_did_change_watched_files(t.server, params), 0u);
    EXPECT_TRUE(t.state.catalog_files.read()->empty());
    EXPECT_FALSE(probe.pending());
}

TEST(DidChangeWatchedFiles, UriWithoutPathIsIgnored) {
    TempDir root;
    TestServer t;
    t.state.workspace_root.set(root.path());
    testing::TriggerProbe probe(t.state);
    // Neither URI is a file URI, so no path results and both events are skipped.
    DidChangeWatchedFilesParams params{{{"untitled:messages.po", kCreated}, {"https://x/y.pot", kDeleted}}};
    EXPECT_EQ(handle_did_change_watched_files(t.server, params), 0u);
    EXPECT_TRUE(t.state.catalog_files.read()->empty());
}

}  // namespace
}  // namespace vorlane
