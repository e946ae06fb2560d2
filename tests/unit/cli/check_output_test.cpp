/*
 * Unit tests for the check command's output helpers and its path filter. They cover how findings
 * are ordered, when colour is used, the closing summary line, the warnings printed when no catalog
 * is found or none loads, and how findings are limited to the paths named on the command line.
 * Each test calls a helper directly with hand-built findings or strings and compares exact text,
 * so any change of wording or order surfaces here. The path tests build a temporary tree with a
 * directory symlink to check that canonical resolution and component-wise matching agree.
 */
#include "cli/check/check_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/catalog_search.h"
#include "cli/check/check_paths.h"
#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

// Start and end are the same position. Only path, line, column and code vary between the test
// findings, so the message "m" and the last field 2 are held fixed.
Finding at(std::filesystem::path path, std::uint32_t line, std::uint32_t column, std::string code = "po/fuzzy") {
    return Finding{std::move(path), std::move(code), "m", line, column, line, column, 2};
}

// Seven findings in shuffled order. Lines compare as numbers (2 before 10) and column 0 comes
// before column 1. Equal keys keep their input order: the two a/b.po:2:1 findings stay po/fuzzy
// then po/blank, and "a//a.py" stays after "a/a.py", whose components it matches.
TEST(CheckOutput, SortsByPathComponentsThenLineThenColumnStably) {
    std::vector<Finding> findings = {
        at("a/b.po", 10, 1),  at("a/b.po", 2, 1),       at("a/a.py", 5, 1), at("a/b.po", 2, 1, "po/blank"),
        at("a-b/x.py", 1, 1), at("a//a.py", 5, 1, "x"), at("a/b.po", 2, 0)};
    sort_findings(findings);
    std::vector<std::string> order;
    // Each finding becomes path:line:column:code, so one ElementsAre call checks the sort key and,
    // through the code, which of two equal-keyed findings came first.
    for (const Finding& f : findings)
        order.push_back(f.path->string() + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ":" +
                        f.code);
    // "a-b" sorts after "a" as a component although '-' < '/' as bytes.
    EXPECT_THAT(order, ::testing::ElementsAre("a/a.py:5:1:po/fuzzy", "a//a.py:5:1:x", "a/b.po:2:0:po/fuzzy",
                                              "a/b.po:2:1:po/fuzzy", "a/b.po:2:1:po/blank", "a/b.po:10:1:po/fuzzy",
                                              "a-b/x.py:1:1:po/fuzzy"));
}

// The rows show that a NO_COLOR that is set turns colour off, even when it is the empty string,
// while a value that is not valid Unicode is treated as unset. Without a terminal there is never
// colour, and Json stays uncoloured even on one.
TEST(CheckOutput, ColourDecision) {
    struct Case {
        std::optional<std::string> no_color;
        bool terminal;
        OutputFormat format;
        bool colour;
    };
    for (const Case& c : std::vector<Case>{
             {std::nullopt, true, OutputFormat::Concise, true},
             {std::nullopt, true, OutputFormat::Pylint, true},  // its summary line is painted
             {std::nullopt, true, OutputFormat::Json, false},
             {std::nullopt, false, OutputFormat::Full, false},
             {std::string(""), true, OutputFormat::Grouped, false},
             {std::string("1"), true, OutputFormat::Concise, false},
             {std::string("\xff"), true, OutputFormat::Concise, true},  // not Unicode: counts as unset
         }) {
        // The first argument is the NO_COLOR value (nullopt when unset), the second is whether
        // output goes to a terminal.
        EXPECT_EQ(colour_enabled(c.no_color, c.terminal, c.format), c.colour);
    }
}

// Wording switches between "error" and "errors" at a count of 1. With colour, a pass is bold only
// and a failure bold yellow, each closed by its own reset codes.
TEST(CheckOutput, SummaryLine) {
    struct Case {
        std::size_t findings;
        bool catalogs_failed;
        bool colour;
        // The expected text including its newline; empty means no summary line is printed at all.
        std::string line;
    };
    for (const Case& c : std::vector<Case>{
             {0, false, false, "All checks passed!\n"},
             {1, false, false, "Found 1 error.\n"},
             {3, false, false, "Found 3 errors.\n"},
             {0, false, true, "\x1b[1mAll checks passed!\x1b[0m\n"},
             {2, false, true, "\x1b[1m\x1b[33mFound 2 errors.\x1b[39m\x1b[0m\n"},
             // A catalog that did not load failed the run: it never passed.
             {0, true, false, ""},
             {0, true, true, ""},
             {2, true, false, "Found 2 errors.\n"},
         }) {
        // Streams the case's fields so a failing row identifies itself.
        EXPECT_EQ(summary_line(c.findings, c.catalogs_failed, c.colour), c.line)
            << c.findings << " " << c.catalogs_failed << " " << c.colour;
    }
    // The four human-readable formats end with a summary line.
    for (OutputFormat format :
         {OutputFormat::Concise, OutputFormat::Full, OutputFormat::Grouped, OutputFormat::Pylint}) {
        EXPECT_TRUE(has_summary(format));
    }
    // The structured and CI formats get no summary line appended.
    for (OutputFormat format : {OutputFormat::Json, OutputFormat::JsonLines, OutputFormat::Github, OutputFormat::Gitlab,
                                OutputFormat::Junit}) {
        EXPECT_FALSE(has_summary(format));
    }
}

// Arguments are the project root, the directories searched, whether those came from configuration,
// and whether msg/unknown-id is reported, which picks the closing clause. An empty directory list
// makes the warning name the conventional places instead.
TEST(CheckOutput, NoCatalogWarningSaysWhereItLookedAndWhatFollows) {
    // The conventional places, named as found, and setting locale_dirs helps.
    EXPECT_EQ(no_catalog_warning("/p", {}, false, true),
              "warning: no catalog (.po) or template (.pot) found in locales, locale or translations at /p or in its "
              "top-level packages, so until catalogs are found there every gettext call with a literal msgid is "
              "reported as msg/unknown-id. Set `locale_dirs` in vorlane.toml to the directories that hold the "
              "catalogs.\n");
    // Searched directories are listed as given, joined by ", ", in place of the conventional
    // names.
    EXPECT_EQ(no_catalog_warning("/p", {"/p/locale", "/p/app/translations"}, false, true),
              "warning: no catalog (.po) or template (.pot) found in /p/locale, /p/app/translations, so until "
              "catalogs are found there every gettext call with a literal msgid is reported as msg/unknown-id. Set "
              "`locale_dirs` in vorlane.toml to the directories that hold the catalogs.\n");
    // Configured directories are named, and not advised again.
    EXPECT_EQ(no_catalog_warning("/p", {"/p/locale", "/p/app/translations"}, true, true),
              "warning: no catalog (.po) or template (.pot) found in the configured locale_dirs (/p/locale, "
              "/p/app/translations), so until catalogs are found there every gettext call with a literal msgid is "
              "reported as msg/unknown-id.\n");
    // With msg/unknown-id filtered out, the calls are not reported at all.
    EXPECT_EQ(no_catalog_warning("/p", {"/p/i18n"}, true, false),
              "warning: no catalog (.po) or template (.pot) found in the configured locale_dirs (/p/i18n), so the "
              "gettext calls have nothing to be checked against.\n");
    // .po files were found but none is laid out to be read (the lines before
    // name them): locale_dirs would not mend that, so no advice.
    EXPECT_EQ(no_catalog_warning("/p", {"/p/locale"}, false, true, /*unread_found=*/true),
              "warning: no catalog (.po) or template (.pot) that vorlane reads found in /p/locale, so until catalogs "
              "are found there every gettext call with a literal msgid is reported as msg/unknown-id.\n");
    // A path cannot steer the terminal or break the line.
    const std::string escaped =
        "warning: no catalog (.po) or template (.pot) found in the configured locale_dirs "
        "(/p/\\u001B]0;x\\u0007\\n\\u009B)";
    EXPECT_EQ(no_catalog_warning("/p", {"/p/\x1b]0;x\x07\n\xc2\x9b"}, true, true).substr(0, escaped.size()), escaped);
    // The root is built with an explicit length of 4, so the NUL is inside the string rather than
    // ending it; no NUL may reach the warning.
    EXPECT_EQ(no_catalog_warning(std::string("/p\0q", 4), {}, false, true).find('\0'), std::string::npos);
}

// Catalogs that are there but could not be loaded: no advice about
// locale_dirs, which would not mend them.
TEST(CheckOutput, UnloadedCatalogWarningCountsWhatWasFound) {
    // After the directories come the configured flag, the counts of catalogs and of templates
    // found, and whether msg/unknown-id is reported. One catalog and no template reads "the
    // catalog".
    EXPECT_EQ(unloaded_catalog_warning("/p", {"/p/locale"}, false, 1, 0, true),
              "warning: the catalog found in /p/locale could not be loaded, so every gettext call with a literal "
              "msgid is reported as msg/unknown-id.\n");
    // Two catalogs read "none of the 2 catalogs". With msg/unknown-id not reported, the closing
    // clause says the calls have nothing to check against.
    EXPECT_EQ(unloaded_catalog_warning("/p", {"/p/i18n"}, true, 2, 0, false),
              "warning: none of the 2 catalogs found in the configured locale_dirs (/p/i18n) could be loaded, so the "
              "gettext calls have nothing to be checked against.\n");
    // Catalogs and templates are summed: 2 + 1 gives "none of the 3 catalogs and templates".
    EXPECT_EQ(unloaded_catalog_warning("/p", {"/p/locale", "/p/app/locale"}, false, 2, 1, true),
              "warning: none of the 3 catalogs and templates found in /p/locale, /p/app/locale could be loaded, so "
              "every gettext call with a literal msgid is reported as msg/unknown-id.\n");
    // One template and no catalog reads "the template"; only the first 45 characters are compared.
    EXPECT_EQ(unloaded_catalog_warning("/p", {"/p/locale"}, false, 0, 1, true).substr(0, 45),
              "warning: the template found in /p/locale coul");
    // The bare sentence with zero catalogs and two templates counts only templates.
    EXPECT_EQ(unloaded_catalogs_sentence("X", 0, 2), "none of the 2 templates found in X could be loaded");
}

// A finding is kept when its path equals a given path or lies below it by whole components.
// /p/src2 begins with the bytes of /p/src but is a different component, and a.pyc is not a.py.
TEST(CheckPaths, RestrictionComparesWholeComponents) {
    const std::vector<std::filesystem::path> src = {"/p/src"};
    EXPECT_TRUE(keep_findings_under_paths(at("/p/src/a.py", 1, 1), src));
    EXPECT_TRUE(keep_findings_under_paths(at("/p/src", 1, 1), src));
    EXPECT_FALSE(keep_findings_under_paths(at("/p/src2/a.py", 1, 1), src));
    EXPECT_FALSE(keep_findings_under_paths(at("/p/locales/de/LC_MESSAGES/m.po", 1, 1), src));
    // A file given as the restriction keeps findings in that file alone.
    const std::vector<std::filesystem::path> file = {"/p/src/a.py"};
    EXPECT_TRUE(keep_findings_under_paths(at("/p/src/a.py", 1, 1), file));
    EXPECT_FALSE(keep_findings_under_paths(at("/p/src/a.pyc", 1, 1), file));
}

// The path through the symlink and the path with ".." both resolve to canonical paths under the
// real directory. The path that does not exist comes back unchanged, so the result keeps all three
// entries in input order.
TEST(CheckPaths, ResolveCanonicalisesWhatExists) {
    TempDir dir;
    dir.mkdir("real/sub");
    dir.write("real/sub/a.py", "x = 1\n");
    std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    // The temporary directory may itself lie behind a symlink, so expectations use its canonical
    // form.
    const auto canonical_root = std::filesystem::canonical(dir.path());
    const auto resolved = resolve_check_paths({dir.path() / "link/sub", "does/not/exist", dir.path() / "real/../real"});
    ASSERT_EQ(resolved.size(), 3u);
    EXPECT_EQ(resolved[0], canonical_root / "real/sub");
    EXPECT_EQ(resolved[1], std::filesystem::path("does/not/exist"));
    EXPECT_EQ(resolved[2], canonical_root / "real");
    // A finding reached through the link is kept under the canonical path.
    EXPECT_TRUE(keep_findings_under_paths(at(dir.path() / "link/sub/a.py", 1, 1), {resolved[0]}));
}

}  // namespace
}  // namespace vorlane
