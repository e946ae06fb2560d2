/*
 * Checks the warnings the server shows the user through window/showMessage about configuration
 * problems, missing or unread catalogs and an unusable workspace root. Each test drives a report
 * function against a `TestServer` whose channel records what was sent, then compares the full
 * params of each shown message. The tests cover when a warning appears or repeats, how extra
 * problems or directories are summed up as a count pointing to the log, and how control characters
 * in paths are escaped.
 */
#include "server/project_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/server_fixture.h"
#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

using testing::SentMessage;
using testing::TestServer;

// A problem for an unknown key at the given line of a fixed configuration path, marked as an
// ignored key. That is why the expected messages end in "(ignored)".
ConfigProblem unknown(std::string key, std::uint32_t line) {
    return ConfigProblem{"/p/vorlane.toml", line, key, "unknown key '" + key + "'", ConfigIgnored::Key};
}

// The params of every window/showMessage sent so far, in send order. Other methods are skipped.
std::vector<nlohmann::json> shown(TestServer& t) {
    std::vector<nlohmann::json> messages;
    for (const SentMessage& sent : t.channel->sent()) {
        if (sent.method == "window/showMessage") messages.push_back(sent.params);
    }
    return messages;
}

// Type 2 is the LSP Warning message type.
nlohmann::json warning(const std::string& message) { return {{"type", 2}, {"message", message}}; }

TEST(ReportConfigProblems, ShowsEachNewSetOfProblemsOnce) {
    TestServer t;
    report_config_problems(t.server, {});
    EXPECT_TRUE(shown(t).empty()) << "a valid configuration shows nothing";

    const std::vector<ConfigProblem> two{unknown("locale_dir", 1), unknown("domain", 2)};
    report_config_problems(t.server, two);
    report_config_problems(t.server, two);
    ASSERT_EQ(shown(t).size(), 1u) << "the same problems again show nothing";
    // With two problems, only the first is spelled out and the rest are counted.
    EXPECT_EQ(shown(t)[0], warning("vorlane configuration: /p/vorlane.toml:1: unknown key 'locale_dir' (ignored) "
                                   "(1 more problem, see the log)"));

    report_config_problems(t.server, {unknown("domain", 2)});
    ASSERT_EQ(shown(t).size(), 2u) << "changed problems show again";
    EXPECT_EQ(shown(t)[1], warning("vorlane configuration: /p/vorlane.toml:2: unknown key 'domain' (ignored)"));

    // An empty list in between resets what was last shown, so the same problem counts as new and
    // shows the same text again.
    report_config_problems(t.server, {});
    report_config_problems(t.server, {unknown("domain", 2)});
    ASSERT_EQ(shown(t).size(), 3u) << "problems that come back after a valid configuration are new";
    EXPECT_EQ(shown(t)[2], shown(t)[1]);
}

TEST(ReportMissingCatalogs, OnlyWhenSourcesHaveNoCatalogAtAll) {
    TestServer t;
    // The first field counts the source files that use gettext (as in "its 3 source files"). A
    // template anywhere, or no such files, shows nothing.
    report_missing_catalogs(t.server, "/p", WorkspaceCatalogScan{3, {"/p/src/app/translations/messages.pot"}}, true);
    report_missing_catalogs(t.server, "/p", WorkspaceCatalogScan{0, {}}, true);
    EXPECT_TRUE(shown(t).empty());

    // No catalog at all with three such files, and the last argument true, gives the
    // msg/unknown-id wording.
    report_missing_catalogs(t.server, "/p", WorkspaceCatalogScan{3, {}}, true);
    ASSERT_EQ(shown(t).size(), 1u);
    EXPECT_EQ(shown(t)[0], warning("vorlane: no catalog (.po) or template (.pot) found anywhere under /p, so until one "
                                   "is, every gettext call with a literal msgid in its 3 source files that use "
                                   "gettext is reported as msg/unknown-id"));
}

TEST(ReportMissingCatalogs, CatalogsOutsideTheLayoutAreNoCatalogs) {
    TestServer t;
    // Both catalogs lie outside the <locale>/LC_MESSAGES/<domain>.po layout, so the wording says
    // none is found "that vorlane reads".
    report_missing_catalogs(t.server, "/p", WorkspaceCatalogScan{2, {"/p/i18n/core/fr.po", "/p/i18n/core/de.po"}},
                            true);
    ASSERT_EQ(shown(t).size(), 1u);
    EXPECT_EQ(shown(t)[0], warning("vorlane: no catalog (.po) or template (.pot) that vorlane reads found anywhere "
                                   "under /p, so until one is, every gettext call with a literal msgid in its 2 "
                                   "source files that use gettext is reported as msg/unknown-id"));
    // One catalog in the layout is enough: no new warning.
    report_missing_catalogs(
        t.server, "/p", WorkspaceCatalogScan{2, {"/p/i18n/core/fr.po", "/p/i18n/de/LC_MESSAGES/messages.po"}}, true);
    EXPECT_EQ(shown(t).size(), 1u) << "one catalog is read";
}

// Files in the locale directories are always named; others (test data,
// vendored packages) only when nothing else is read.
TEST(ReportUnreadCatalogs, NamesTheDirectoriesWhereTheyMatter) {
    const std::string rule =
        "not read: vorlane reads a catalog only as <locale>/LC_MESSAGES/<domain>.po in a "
        "locale directory";
    TestServer t;
    report_unread_catalogs(t.server, WorkspaceCatalogScan{1, {"/p/locale/de/LC_MESSAGES/messages.po"}}, {"/p/locale"});
    // A file outside the locale directories is not named while another catalog is read.
    report_unread_catalogs(t.server,
                           WorkspaceCatalogScan{1, {"/p/locale/de/LC_MESSAGES/messages.po", "/p/tests/data/fr.po"}},
                           {"/p/locale"});
    EXPECT_TRUE(shown(t).empty());

    // /p/locale/fr.po is inside a locale directory but not in the layout. It is named even though
    // a catalog beside it is read.
    report_unread_catalogs(
        t.server,
        WorkspaceCatalogScan{1, {"/p/locale/de/LC_MESSAGES/messages.po", "/p/tests/data/fr.po", "/p/locale/fr.po"}},
        {"/p/locale"});
    // No locale directories and no catalog in the layout. /p/i18n/core, /p/i18n/extra and
    // /p/tests/data all hold unread files, so one warning names /p/i18n/core with its 2 files and
    // counts the other 2 directories.
    report_unread_catalogs(
        t.server,
        WorkspaceCatalogScan{
            1, {"/p/i18n/core/fr.po", "/p/i18n/core/de.po", "/p/i18n/extra/nl.po", "/p/tests/data/fr.po"}},
        {});
    EXPECT_EQ(
        shown(t),
        (std::vector<nlohmann::json>{
            warning("vorlane: /p/locale holds 1 .po file that is " + rule),
            warning("vorlane: /p/i18n/core holds 2 .po files that are " + rule + " (2 more directories, see the log)"),
        }));
}

TEST(ReportMissingCatalogs, SaysWhatFollowsAndEscapesTheRoot) {
    TestServer t;
    // msg/unknown-id filtered out: the calls are not reported, only unchecked.
    report_missing_catalogs(t.server, "/p\x1b]0;x\x07", WorkspaceCatalogScan{1, {}}, false);
    ASSERT_EQ(shown(t).size(), 1u);
    EXPECT_EQ(shown(t)[0], warning("vorlane: no catalog (.po) or template (.pot) found anywhere under "
                                   "/p\\u001B]0;x\\u0007, so the gettext calls in its 1 source file that uses "
                                   "gettext have nothing to be checked against"));
}

TEST(ReportMissingRoot, NamesAnAnnouncedRootThatIsNoDirectory) {
    const TempDir dir;
    const std::filesystem::path file = dir.write("file", "");
    const std::filesystem::path missing = dir.path() / "gone\n";
    TestServer t;
    // With no argument the message says no root was announced. A file is "not a directory". A
    // missing path ending in a newline is written with \n escaped.
    report_missing_root(t.server);
    report_missing_root(t.server, &file);
    report_missing_root(t.server, &missing);
    const std::string unchecked = ", so no configuration or catalog is loaded and gettext calls cannot be checked";
    EXPECT_EQ(shown(t), (std::vector<nlohmann::json>{
                            warning("vorlane: the editor announced no workspace folder or root (as a local "
                                    "directory)" +
                                    unchecked),
                            warning("vorlane: the workspace root the editor announced, " + file.native() +
                                    ", is not a directory" + unchecked),
                            warning("vorlane: the workspace root the editor announced, " + dir.path().native() +
                                    "/gone\\n, does not exist" + unchecked),
                        }));
}

}  // namespace
}  // namespace vorlane
