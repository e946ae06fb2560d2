/*
 * Tests the translation statistics: how stats_percentage rounds, how compute_locale_stats counts
 * each locale against the keys chosen by collect_stats_keys over a CatalogIndex, and how the table
 * and JSON writers format the resulting rows. LocaleStats holds total, translated, fuzzy and
 * missing, in that order.
 */
#include "cli/stats/stats.h"

#include <gtest/gtest.h>

#include "test_support/catalog_entries.h"

namespace vorlane {
namespace {

// An empty locale makes a template entry in a .pot file; any other locale gets its .po file under
// LC_MESSAGES.
CatalogEntry entry(std::string locale, std::string msgid, std::vector<std::string> msgstr, bool fuzzy = false,
                   bool obsolete = false) {
    const std::string file = locale.empty() ? "locales/messages.pot" : "locales/" + locale + "/LC_MESSAGES/messages.po";
    CatalogEntry e = make_catalog_entry(locale, "messages", std::move(msgid), std::move(msgstr), file);
    e.fuzzy = fuzzy;
    e.obsolete = obsolete;
    return e;
}

TEST(StatsPercentage, RoundsToNearestWithHalvesUp) {
    struct Case {
        std::uint64_t translated, total;
        std::uint32_t expected;
    };
    // Worked cases: 1/3 = 33.3 gives 33, 2/3 = 66.7 gives 67, the halves 1/8 = 12.5 and 29/200 =
    // 14.5 round up to 13 and 15, 1/200 = 0.5 gives 1, and 0/0 counts as 100.
    for (const Case& c : std::vector<Case>{
             {1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {29, 200, 15}, {0, 0, 100}, {0, 7, 0}, {7, 7, 100}, {1, 200, 1}}) {
        SCOPED_TRACE(testing::Message() << c.translated << "/" << c.total);
        EXPECT_EQ(stats_percentage(LocaleStats{c.total, c.translated, 0, c.total - c.translated}), c.expected);
    }
}

TEST(StatsCounts, TemplateKeysDecideAndObsoleteEntriesNeverCount) {
    std::vector<CatalogEntry> catalog = {
        entry("de", "A", {"a"}),
        entry("de", "B", {"b"}, /*fuzzy=*/true),
        entry("de", "C", {"c"}, false, /*obsolete=*/true),
        entry("de", "P", {"", "forms"}),  // one form filled: translated
        entry("fr", "A", {""}),  // empty: missing
        entry("zz", "X", {"x"}),  // a locale with no key of the set
    };
    std::vector<CatalogEntry> with_template = catalog;
    for (const char* id : {"A", "B", "P"}) with_template.push_back(entry("", id, {""}));
    with_template.push_back(entry("", "A", {""}));  // the same key in a second template counts once

    // With templates the key set is {A, B, P}: "de" has A and P translated and B fuzzy, and
    // obsolete C is ignored; "fr" has A empty and B and P absent; "zz" has only X, which is
    // outside the set. Templates make no row of their own.
    const CatalogIndex templated = CatalogIndex::build(with_template);
    const auto rows = compute_locale_stats(templated, collect_stats_keys(templated));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.at("de"), (LocaleStats{3, 2, 1, 0}));
    EXPECT_EQ(rows.at("fr"), (LocaleStats{3, 0, 0, 3}));
    EXPECT_EQ(rows.at("zz"), (LocaleStats{3, 0, 0, 3}));

    // Without a template every catalog key counts, C (obsolete only) as missing everywhere.
    const CatalogIndex plain = CatalogIndex::build(catalog);
    // The key set becomes {A, B, C, P, X}: in "de" C (obsolete) and X (absent) are missing, and in
    // "zz" only X is translated.
    const auto plain_rows = compute_locale_stats(plain, collect_stats_keys(plain));
    EXPECT_EQ(plain_rows.at("de"), (LocaleStats{5, 2, 1, 2}));
    EXPECT_EQ(plain_rows.at("zz"), (LocaleStats{5, 1, 0, 4}));
}

TEST(StatsReport, TableWidthsAndJsonRows) {
    std::map<std::string, LocaleStats> rows = {
        {"de", {3, 1, 1, 1}},
        {"sr_Latn_RS_long", {123456789, 123456789, 0, 0}},
        {"zh\"q", {0, 0, 0, 0}},
    };
    // The long locale and number push the rest of their row to the right instead of widening the
    // columns of every row; a locale with no messages shows 100%.
    EXPECT_EQ(write_stats_table(rows),
              "Locale   Messages   Translated   Fuzzy   Missing\n"
              "de              3      1 (33%)       1         1\n"
              "sr_Latn_RS_long 123456789   123456789 (100%)       0         0\n"
              "zh\"q            0     0 (100%)       0         0\n");
    // Rows follow map order, and a quote in a locale is escaped in the JSON string.
    EXPECT_EQ(
        write_stats_json(rows),
        "[\n"
        "  {\"locale\":\"de\",\"total\":3,\"translated\":1,\"translated_pct\":33,\"fuzzy\":1,\"missing\":1},\n"
        "  {\"locale\":\"sr_Latn_RS_long\",\"total\":123456789,\"translated\":123456789,\"translated_pct\":100,"
        "\"fuzzy\":0,\"missing\":0},\n"
        "  {\"locale\":\"zh\\\"q\",\"total\":0,\"translated\":0,\"translated_pct\":100,\"fuzzy\":0,\"missing\":0}\n"
        "]\n");
    EXPECT_EQ(write_stats_json({}), "[]\n");
}

}  // namespace
}  // namespace vorlane
