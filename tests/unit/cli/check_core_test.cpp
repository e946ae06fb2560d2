/*
 * Tests the core of the check command. finding_from_diagnostic turns a zero-based diagnostic into
 * a one-based finding. run_check walks a project, loads the catalogs it finds below LC_MESSAGES,
 * scans Python sources for gettext calls, and returns findings, catalog load errors and counts.
 * The CheckProject fixture writes one small project per test, and its run helper calls run_check
 * with an optional diagnostics config, path restriction and project config. first_unknown_code
 * reports the first code in its two lists that is not known, reading the first list before the
 * second.
 */
#include "cli/check/check_core.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/check/check_command.h"
#include "test_support/temp_dir.h"
#include "util/path_key.h"

namespace vorlane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A finding holds path, code, message, start line and column, end line and column, and severity.
// An empty range at 0,0 becomes 1,1 to 1,1, and a diagnostic without a severity gets 2.
TEST(CheckCore, FindingPositionsAreOneBased) {
    Diagnostic diagnostic = make_diagnostic(ByteRange{}, "po/fuzzy", DiagnosticSeverity::Warning, "m");
    diagnostic.severity.reset();
    auto finding = finding_from_diagnostic(diagnostic, SharedPath("/p/a.po"));
    ASSERT_TRUE(finding.has_value());
    EXPECT_EQ(*finding, (Finding{SharedPath("/p/a.po"), "po/fuzzy", "m", 1, 1, 1, 1, 2}));

    // Zero-based 2:4 to 3:end becomes 3:5 to 4:end. kEndOfLine passes through unchanged rather
    // than being incremented, and Hint maps to 4.
    diagnostic.range = {{2, 4}, {3, kEndOfLine}};
    diagnostic.severity = DiagnosticSeverity::Hint;
    finding = finding_from_diagnostic(diagnostic, SharedPath("/p/a.py"));
    EXPECT_EQ(*finding, (Finding{SharedPath("/p/a.py"), "po/fuzzy", "m", 3, 5, 4, kEndOfLine, 4}));

    // Only a string code yields a finding; a numeric code or no code yields nullopt.
    diagnostic.code = std::int32_t{7};
    EXPECT_FALSE(finding_from_diagnostic(diagnostic, SharedPath("/p/a.py")).has_value());
    diagnostic.code.reset();
    EXPECT_FALSE(finding_from_diagnostic(diagnostic, SharedPath("/p/a.py")).has_value());
}

constexpr std::string_view kCatalog =
    "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
    "#, fuzzy\nmsgid \"Hello\"\nmsgstr \"Hallo\"\n";

class CheckProject : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.write("setup.py", "");
        dir_.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
        // Not below LC_MESSAGES: never loaded, never reported.
        dir_.write("locales/de/stray.po", "garbage\n");
        // Each source makes one gettext call with a msgid absent from the catalog, so every file
        // that gets scanned reports msg/unknown-id.
        dir_.write("src/a.py", "from gettext import gettext as _\n_(\"Unknown\")  # noqa\n");
        dir_.write("src2/a.py", "from gettext import gettext as _\n_(\"Other\")\n");
        dir_.write(".venv/lib/v.py", "from gettext import gettext as _\n_(\"Venv\")\n");
        dir_.write("venv2/v.py", "from gettext import gettext as _\n_(\"Venv2\")\n");
        dir_.write("__pycache__/c.py", "from gettext import gettext as _\n_(\"Cache\")\n");
        // The "\xe9" byte is not valid UTF-8. The tests below expect this file to yield no finding
        // and no counted call.
        dir_.write("src/latin1.py", "from gettext import gettext as _\n_(\"caf\xe9\")\n");
        // Canonical, so that paths built from root_ compare equal to the paths run_check reports.
        root_ = std::filesystem::canonical(dir_.path());
    }

    // Collects, in findings order, the codes of findings whose PathKey equals that of root_ /
    // relative.
    std::vector<std::string> codes_at(const std::vector<Finding>& findings, const std::string& relative) const {
        std::vector<std::string> codes;
        for (const Finding& f : findings) {
            if (PathKey(f.path) == PathKey(root_ / relative)) codes.push_back(f.code);
        }
        return codes;
    }

    CheckOutcome run(DiagnosticsConfig diagnostics = {}, std::vector<std::filesystem::path> paths = {},
                     const Config& config = {}) const {
        // An empty path list checks the whole project; any path turns restriction on.
        const bool restrict = !paths.empty();
        return run_check(root_, config, diagnostics, paths, restrict);
    }

    TempDir dir_;
    std::filesystem::path root_;
};

// .venv and __pycache__ are skipped while venv2 is scanned. The non-UTF-8 file yields nothing, and
// the garbage stray.po is never loaded, so no catalog error appears.
TEST_F(CheckProject, WalksSourcesAndCatalogs) {
    const CheckOutcome outcome = run();
    EXPECT_THAT(outcome.catalog_errors, IsEmpty());
    EXPECT_THAT(codes_at(outcome.findings, "locales/de/LC_MESSAGES/messages.po"), ::testing::Contains("po/fuzzy"));
    EXPECT_THAT(codes_at(outcome.findings, "locales/de/stray.po"), IsEmpty());
    // "# noqa" is for editors; check reports the call anyway.
    EXPECT_THAT(codes_at(outcome.findings, "src/a.py"), ElementsAre("msg/unknown-id"));
    EXPECT_THAT(codes_at(outcome.findings, "venv2/v.py"), ElementsAre("msg/unknown-id"));
    EXPECT_THAT(codes_at(outcome.findings, ".venv/lib/v.py"), IsEmpty());
    EXPECT_THAT(codes_at(outcome.findings, "__pycache__/c.py"), IsEmpty());
    EXPECT_THAT(codes_at(outcome.findings, "src/latin1.py"), IsEmpty());
    // Catalog findings come first.
    ASSERT_FALSE(outcome.findings.empty());
    EXPECT_EQ(outcome.findings.front().path, root_ / "locales/de/LC_MESSAGES/messages.po");
}

TEST_F(CheckProject, RepeatedLocaleDirectoriesCheckEachCatalogOnce) {
    // Spellings of one directory, and a directory inside another: every
    // catalog is still one file with one set of findings.
    const std::vector<std::string> once = codes_at(run().findings, "locales/de/LC_MESSAGES/messages.po");
    ASSERT_THAT(once, ::testing::Contains("po/fuzzy"));
    // Each pair names the same tree twice: as a duplicate, with "./", as one of its
    // subdirectories, or as an absolute path beside a trailing-slash spelling. The catalog's codes
    // must equal those from the plain run.
    for (const std::vector<std::filesystem::path>& dirs : std::vector<std::vector<std::filesystem::path>>{
             {"locales", "locales"},
             {"locales", "./locales"},
             {"locales", "locales/de"},
             {root_ / "locales", "locales//"},
         }) {
        Config config;
        config.locale_dirs = dirs;
        const CheckOutcome outcome = run({}, {}, config);
        EXPECT_EQ(codes_at(outcome.findings, "locales/de/LC_MESSAGES/messages.po"), once) << dirs[0] << " " << dirs[1];
    }
}

TEST_F(CheckProject, FilterAppliesSelectIgnoreAndSeverity) {
    DiagnosticsConfig only_fuzzy;
    only_fuzzy.select = {"po/fuzzy"};
    only_fuzzy.severity = {{"po/fuzzy", "error"}};
    const CheckOutcome selected = run(only_fuzzy);
    ASSERT_EQ(selected.findings.size(), 1u);
    EXPECT_EQ(selected.findings[0].code, "po/fuzzy");
    EXPECT_EQ(selected.findings[0].severity, 1u);
    EXPECT_EQ(selected.findings[0].line, 6u);
    EXPECT_EQ(selected.findings[0].column, 1u);

    DiagnosticsConfig ignore_fuzzy;
    ignore_fuzzy.ignore = {"po/fuzzy"};
    for (const Finding& f : run(ignore_fuzzy).findings) EXPECT_NE(f.code, "po/fuzzy");
}

// A directory restriction keeps only findings from files under it, and a file restriction keeps
// only that file. In both, catalog findings drop out.
TEST_F(CheckProject, RestrictionKeepsWholeComponents) {
    const CheckOutcome src = run({}, {root_ / "src"});
    ASSERT_FALSE(src.findings.empty());
    for (const Finding& f : src.findings) EXPECT_EQ(f.path, root_ / "src/a.py");

    const CheckOutcome file = run({}, {root_ / "src2/a.py"});
    ASSERT_FALSE(file.findings.empty());
    for (const Finding& f : file.findings) EXPECT_EQ(f.path, root_ / "src2/a.py");
}

TEST_F(CheckProject, UnloadableCatalogIsReported) {
    // The French catalog ends inside an unterminated string, so it fails to load. Its error is
    // prefixed with the path and ": ", and the file adds no findings.
    dir_.write("locales/fr/LC_MESSAGES/messages.po", "msgid \"unterminated\n");
    const CheckOutcome outcome = run();
    ASSERT_EQ(outcome.catalog_errors.size(), 1u);
    EXPECT_THAT(outcome.catalog_errors[0],
                ::testing::StartsWith((root_ / "locales/fr/LC_MESSAGES/messages.po").string() + ": "));
    EXPECT_THAT(codes_at(outcome.findings, "locales/fr/LC_MESSAGES/messages.po"), IsEmpty());
}

TEST_F(CheckProject, TellsWhereCatalogsWereLookedForAndHowManyCallsThereAre) {
    const CheckOutcome outcome = run();
    // locale_dirs are reported as absolute paths under the root, even for a directory that does
    // not exist.
    EXPECT_THAT(outcome.locale_dirs, ElementsAre(root_ / "locales"));
    EXPECT_EQ(outcome.catalog_files, 2u);  // the stray file was found, although it is never loaded
    EXPECT_EQ(outcome.gettext_calls, 3u);  // src, src2, venv2

    Config elsewhere;
    elsewhere.locale_dirs = {"nowhere"};
    const CheckOutcome none = run({}, {}, elsewhere);
    EXPECT_THAT(none.locale_dirs, ElementsAre(root_ / "nowhere"));
    EXPECT_EQ(none.catalog_files, 0u);
    // The call count does not depend on where catalogs are looked for.
    EXPECT_EQ(none.gettext_calls, 3u);
}

TEST(CheckCommand, FirstUnknownCode) {
    // "all" is accepted in either list. Matching is case-sensitive, so "PO/FUZZY" is unknown, as
    // is the empty code. When both lists hold unknown codes, the first list wins.
    EXPECT_EQ(first_unknown_code({"all", "po/fuzzy"}, {"all"}), std::nullopt);
    EXPECT_EQ(first_unknown_code({"po/fuzzy", "PO/FUZZY", "x"}, {}), "PO/FUZZY");
    EXPECT_EQ(first_unknown_code({"po/fuzzy", ""}, {}), "");
    EXPECT_EQ(first_unknown_code({"po/fuzzy"}, {"po/nope"}), "po/nope");
    EXPECT_EQ(first_unknown_code({"bad"}, {"worse"}), "bad");
}

}  // namespace
}  // namespace vorlane
