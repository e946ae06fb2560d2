#include "cli/check/check_fix.h"

// The fix step of `check --fix` against catalogs that change between the
// check and the fix: the findings' lines belong to the text the check read,
// so a catalog that no longer holds it must be left alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "cli/check/check_core.h"
#include "test_support/temp_dir.h"
#include "util/file_io.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader =
    "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";

// The entry "Gone" takes four lines above the mismatching one: removing it
// moves the line of the "Bad" finding onto the msgid of "Kept", whose correct
// translation a fix from the old lines would overwrite with the source text.
const std::string kGerman = std::string(kHeader) +
                            "#: a.py:1\nmsgid \"Gone\"\nmsgstr \"Weg\"\n\n"
                            "#, python-format\nmsgid \"Bad %(a)s\"\nmsgstr \"Schlecht %(b)s\"\n\n"
                            "#, python-format\nmsgid \"Kept %(a)s\"\nmsgstr \"Behalten %(a)s\"\n";
const std::string kGermanSavedMeanwhile = std::string(kHeader) +
                                          "#, python-format\nmsgid \"Bad %(a)s\"\nmsgstr \"Schlecht %(b)s\"\n\n"
                                          "#, python-format\nmsgid \"Kept %(a)s\"\nmsgstr \"Behalten %(a)s\"\n";
const std::string kGermanFixed = std::string(kHeader) +
                                 "#: a.py:1\nmsgid \"Gone\"\nmsgstr \"Weg\"\n\n"
                                 "#, python-format\nmsgid \"Bad %(a)s\"\nmsgstr \"Bad %(a)s\"\n\n"
                                 "#, python-format\nmsgid \"Kept %(a)s\"\nmsgstr \"Behalten %(a)s\"\n";
const std::string kFrench = std::string(kHeader) + "#, fuzzy\nmsgid \"Hello\"\nmsgstr \"Bonjour\"\n";
const std::string kFrenchFixed = std::string(kHeader) + "msgid \"Hello\"\nmsgstr \"Bonjour\"\n";

std::string text_of(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
    return text;
}

TEST(CheckFix, CatalogChangedSinceTheCheckIsLeftAlone) {
    struct Case {
        std::string name;
        // Runs between the check and the fix; `de` is the German catalog.
        std::function<void(const TempDir& dir, const fs::path& de)> change;
        bool de_changed;  // the German catalog must be reported and left as the change made it
        std::string de_after;  // its bytes at the end (through a link: the link's target)
        std::string outside_after;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](const TempDir&, const fs::path&) {}, false, kGermanFixed, "outside"},
        {"saved with an entry removed above",
         [](const TempDir& dir, const fs::path&) {
             dir.write("locales/de/LC_MESSAGES/messages.po", kGermanSavedMeanwhile);
         },
         true, kGermanSavedMeanwhile, "outside"},
        // The same bytes, but no longer the file the check read.
        {"symbolic link to a copy swapped in",
         [](const TempDir& dir, const fs::path& de) {
             dir.write("outside.po", kGerman);
             fs::create_symlink(dir.path() / "outside.po", dir.path() / "swap");
             fs::rename(dir.path() / "swap", de);
         },
         true, kGerman, kGerman},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("setup.py", "");
        dir.write("outside.po", "outside");
        const fs::path de = dir.write("locales/de/LC_MESSAGES/messages.po", kGerman);
        const fs::path fr = dir.write("locales/fr/LC_MESSAGES/messages.po", kFrench);
        const fs::path root = fs::canonical(dir.path());
        const CheckOutcome outcome =
            run_check(root, Config{}, DiagnosticsConfig{}, {}, false, /*keep_catalogs_as_read=*/true);
        ASSERT_EQ(outcome.catalogs_as_read.size(), 2u);
        EXPECT_EQ(outcome.catalogs_as_read.at(PathKey(root / "locales/de/LC_MESSAGES/messages.po")).bytes, kGerman);

        c.change(dir, de);
        std::FILE* err = std::tmpfile();
        ASSERT_NE(err, nullptr);
        const bool all_fixed = apply_fixes(outcome.findings, outcome.catalogs_as_read, err);
        const std::string errors = text_of(err);
        std::fclose(err);

        EXPECT_EQ(all_fixed, !c.de_changed);
        EXPECT_EQ(errors, c.de_changed ? "error: " + (root / "locales/de/LC_MESSAGES/messages.po").string() +
                                             " changed while it was checked; not fixed\n"
                                       : "");
        EXPECT_EQ(*read_file(de), c.de_after);
        EXPECT_EQ(*read_file(dir.path() / "outside.po"), c.outside_after);
        // The other catalog is fixed either way.
        EXPECT_EQ(*read_file(fr), kFrenchFixed);
    }
}

// The line names the catalog with the control characters of its path
// escaped: a directory name cannot send the terminal an escape sequence.
TEST(CheckFix, ChangedCatalogIsNamedWithControlCharactersEscaped) {
    TempDir dir;
    const fs::path project = dir.mkdir("p\x1b]0;title\x07");
    dir.write("p\x1b]0;title\x07/setup.py", "");
    const fs::path de = dir.write("p\x1b]0;title\x07/locales/de/LC_MESSAGES/messages.po", kGerman);
    const fs::path root = fs::canonical(project);
    const CheckOutcome outcome =
        run_check(root, Config{}, DiagnosticsConfig{}, {}, false, /*keep_catalogs_as_read=*/true);
    dir.write("p\x1b]0;title\x07/locales/de/LC_MESSAGES/messages.po", kGermanSavedMeanwhile);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_FALSE(apply_fixes(outcome.findings, outcome.catalogs_as_read, err));
    const std::string errors = text_of(err);
    std::fclose(err);
    EXPECT_EQ(errors, "error: " + fs::canonical(dir.path()).string() +
                          "/p\\u001B]0;title\\u0007/locales/de/LC_MESSAGES/messages.po changed while it was checked; "
                          "not fixed\n");
    EXPECT_EQ(*read_file(de), kGermanSavedMeanwhile);
}

TEST(CheckFix, WithoutFixNothingIsKept) {
    TempDir dir;
    dir.write("setup.py", "");
    dir.write("locales/fr/LC_MESSAGES/messages.po", kFrench);
    const CheckOutcome outcome = run_check(fs::canonical(dir.path()), Config{}, DiagnosticsConfig{}, {}, false);
    EXPECT_FALSE(outcome.findings.empty());
    EXPECT_TRUE(outcome.catalogs_as_read.empty());
}

}  // namespace
}  // namespace vorlane
