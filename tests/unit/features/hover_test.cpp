/*
 * Tests hover text and hover lookup. hover_markdown renders the msgid, an optional context and
 * plural, and then either a table of translations or "No translations found." hover_for_source
 * finds the extracted call under a cursor and returns its msgid range. catalog_entry_at_line maps
 * a 0-based cursor line to the entry whose msgid lines cover it, and hover_for_catalog builds on
 * that lookup without a range.
 */
#include "features/hover.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "features/catalog_text/entry_at_line.h"
#include "test_support/catalog_entries.h"

namespace vorlane {
namespace {

// Header that precedes the first row whenever any translations exist.
const std::string kTable =
    "| Locale | Domain | Translation |\n"
    "|--------|--------|-------------|\n";

// Every row shares msgid "id" and path "x.po", so only locale, domain, forms and the fuzzy flag
// vary.
CatalogEntry row(std::string locale, std::string domain, std::vector<std::string> msgstr, bool fuzzy = false) {
    CatalogEntry entry = make_catalog_entry(std::move(locale), std::move(domain), "id", std::move(msgstr), "x.po");
    entry.fuzzy = fuzzy;
    return entry;
}

// Rows are sorted by locale and then domain, keeping input order on ties. A row shows its first
// non-empty form, or a dash when there is none, and fuzzy rows are prefixed with a warning sign.
// Backticks, pipes and line feeds pass through unescaped.
TEST(HoverMarkdown, BuildsTheTextByteForByte) {
    struct Case {
        const char* name;
        CatalogKey key;
        std::optional<std::string> plural;
        std::vector<CatalogEntry> rows;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no rows: no final line feed",
         {"Hi", std::nullopt},
         std::nullopt,
         {},
         "**msgid** `Hi`\n\nNo translations found."},
        {"context and plural each after a blank line",
         {"One", "ctx"},
         "Many",
         {},
         "**msgid** `One`\n\n**context** `ctx`\n\n**plural** `Many`\n\nNo translations found."},
        {"rows by locale then domain, stable",
         {"Hi", std::nullopt},
         std::nullopt,
         {row("fr", "a", {"fr-a"}), row("de_AT", "a", {"at"}), row("de", "z", {"de-z"}), row("de", "a", {"de-a1"}),
          row("de", "a", {"de-a2"})},
         "**msgid** `Hi`\n\n" + kTable +
             "| de | a | de-a1 |\n| de | a | de-a2 |\n| de | z | de-z |\n| de_AT | a | at |\n| fr | a | fr-a |\n"},
        {"first non-empty form, dash, fuzzy sign",
         {"Hi", std::nullopt},
         std::nullopt,
         {row("de", "m", {"", "zwei"}), row("fr", "m", {"", ""}), row("it", "m", {"ciao"}, true),
          row("nl", "m", {}, true)},
         "**msgid** `Hi`\n\n" + kTable +
             "| de | m | zwei |\n| fr | m | \u2014 |\n| it | m | \u26a0 ciao |\n| nl | m | \u26a0 \u2014 |\n"},
        {"nothing escaped",
         {"a`b|c\nd", std::nullopt},
         std::nullopt,
         {row("de", "m", {"x|y\nz"})},
         "**msgid** `a`b|c\nd`\n\n" + kTable + "| de | m | x|y\nz |\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hover_markdown(c.key, c.plural, c.rows), c.expected) << c.name;
    }
}

TEST(HoverForSource, AnswersTheCallUnderTheCursorWithItsMsgidRange) {
    const std::string text = "x = _('Hi')\ny = ngettext('One', 'Many', n)\n";
    const std::vector<ExtractedCall> calls = extract_python(text, build_keyword_map({}));
    const CatalogIndex index = CatalogIndex::build({make_catalog_entry("de", "m", "Hi", {"Hallo"}, "de.po")});

    // Column 6 is the opening quote of 'Hi', and the returned range 6 to 10 covers the quoted
    // literal.
    const auto hi = hover_for_source(calls, {0, 6}, index);
    ASSERT_TRUE(hi);
    EXPECT_EQ(hi->markdown, "**msgid** `Hi`\n\n" + kTable + "| de | m | Hallo |\n");
    EXPECT_EQ(hi->range, (ByteRange{{0, 6}, {0, 10}}));
    // Column 14 lies inside 'One'. The index holds no entry for that msgid, so the plural hover
    // finds no translations.
    const auto plural = hover_for_source(calls, {1, 14}, index);
    ASSERT_TRUE(plural);
    EXPECT_EQ(plural->markdown, "**msgid** `One`\n\n**plural** `Many`\n\nNo translations found.");
    // Column 10 is the closing parenthesis, just past the literal's exclusive end.
    EXPECT_FALSE(hover_for_source(calls, {0, 10}, index)) << "end exclusive";
    EXPECT_FALSE(hover_for_source(calls, {1, 21}, index)) << "on the plural";
}

TEST(CatalogEntryAtLine, CoversTheMsgidLinesOfEachEntry) {
    auto entry = [](std::string msgid, std::uint32_t line) {
        return make_catalog_entry("de", "m", std::move(msgid), {"x"}, "de.po", line);
    };
    const CatalogEntry header = entry("", 1);
    const CatalogEntry one = entry("one line", 7);
    const CatalogEntry two = entry("first\nsecond", 10);
    const CatalogEntry trailing = entry("ends with a break\n", 14);
    const CatalogEntry unknown = entry("a\nb\nc", 0);
    const std::vector<const CatalogEntry*> entries{&one, &two, &trailing, &header, &unknown};
    struct Case {
        std::uint32_t line;  // 0-based cursor line
        const CatalogEntry* found;
    };
    const std::vector<Case> cases = {
        {0, &unknown},  // the header's line: the entry of unknown line spans targets 0-2
        {1, &unknown}, {2, nullptr},           {6, &one}, {7, nullptr}, {9, &two},
        {10, &two},  // the second line of a two-line msgid
        {11, nullptr}, {13, &trailing},  // a final line break starts no further line
        {14, nullptr}, {4294967295u, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(catalog_entry_at_line(entries, c.line), c.found) << c.line;

    const std::vector<const CatalogEntry*> header_only{&header};
    EXPECT_EQ(catalog_entry_at_line(header_only, 0), nullptr) << "the header never answers";
}

TEST(HoverForCatalog, ShowsTheEntryWithoutARange) {
    CatalogEntry entry = make_catalog_entry("de", "m", "Hi", {"Hallo"}, "de.po", 3);
    entry.msgid_plural = "His";
    const CatalogIndex index = CatalogIndex::build({entry});
    const std::vector<const CatalogEntry*> entries = entries_in_catalog_file(index, "de.po");
    const auto hover = hover_for_catalog(entries, 2, index);
    ASSERT_TRUE(hover);
    EXPECT_EQ(hover->markdown, "**msgid** `Hi`\n\n**plural** `His`\n\n" + kTable + "| de | m | Hallo |\n");
    EXPECT_FALSE(hover->range);
    EXPECT_FALSE(hover_for_catalog(entries, 3, index));
}

}  // namespace
}  // namespace vorlane
