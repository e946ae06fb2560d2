/*
 * Tests the row helpers: cut_to_chars shortens text to a count of Unicode scalar values plus a
 * suffix, rows_by_locale_and_domain and rows_by_locale order catalog entries, and
 * first_nonempty_form picks the form that is shown. Each entry's path serves only as a label to
 * read the order back.
 */
#include "features/translation_rows.h"

#include <gtest/gtest.h>

#include "test_support/catalog_entries.h"

namespace vorlane {
namespace {

TEST(CutToChars, CountsUnicodeScalarValuesNotBytes) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc\u2026"},
        {"\u00e4\u00f6\u00fc", 3, "\u00e4\u00f6\u00fc"},  // three characters, six bytes: whole
        {"\u00e4\u00f6\u00fc\u00df", 3, "\u00e4\u00f6\u00fc\u2026"},  // cut after the third two-byte character
        {"a\U0001F600b", 2, "a\U0001F600\u2026"},  // a four-byte character counts once
        {"", 0, ""},
        {"x", 0, "\u2026"},
    };
    // With a limit of 0, empty text stays empty and any other text becomes the suffix alone.
    for (const Case& c : cases) EXPECT_EQ(cut_to_chars(c.text, c.max, "\u2026"), c.expected) << c.text;
}

TEST(TranslationRows, OrdersAndPicksTheShownForm) {
    // The labels are 1 fr/a, 2 de/b, 3 de/a and 4 de/b, the last three with different form lists.
    const std::vector<CatalogEntry> entries = {
        make_catalog_entry("fr", "a", "k", {""}, "1"), make_catalog_entry("de", "b", "k", {"", "two"}, "2"),
        make_catalog_entry("de", "a", "k", {}, "3"), make_catalog_entry("de", "b", "k", {"x"}, "4")};
    std::vector<std::string> order;
    for (const CatalogEntry* row : rows_by_locale_and_domain(entries)) order.push_back(row->path->string());
    // By locale then domain, the order is de/a (3), de/b (2), de/b (4), fr/a (1). Equal keys 2 and
    // 4 keep their input order.
    EXPECT_EQ(order, (std::vector<std::string>{"3", "2", "4", "1"}));
    order.clear();
    for (const CatalogEntry* row : rows_by_locale(entries)) order.push_back(row->path->string());
    // By locale alone, the three "de" entries keep their input order 2, 3, 4, and "fr" comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"2", "3", "4", "1"}));

    // The empty first form is skipped. An entry whose every form is empty gives an empty optional.
    EXPECT_EQ(first_nonempty_form(entries[1]), "two");
    EXPECT_FALSE(first_nonempty_form(entries[0]));
    EXPECT_TRUE(entries[2].all_forms_empty());
}

}  // namespace
}  // namespace vorlane
