/*
 * Tests three symbol features against tables of cases: symbol_detail picks the text shown beside
 * an entry, matches_query matches a query inside a key's id or context ignoring case, and
 * document_symbols and workspace_symbols list the entries of a built CatalogIndex. Entries come
 * from make_catalog_entry, and each test reads back the detail, match result, symbol or location
 * it expects.
 */
#include "features/symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/catalog_entries.h"

namespace vorlane {
namespace {

TEST(SymbolDetail, FuzzyTranslationOrUntranslated) {
    // Sixty one-byte characters are kept whole, but one more character makes symbol_detail cut
    // back to sixty and append the ellipsis.
    const std::string sixty(60, 'a');
    // Sixty two-byte characters, 120 bytes, are still kept whole, so the cut counts characters and
    // not bytes.
    const std::string sixty_wide = [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "\xc3\xa9";
        return s;
    }();
    struct Case {
        std::vector<std::string> msgstr;
        bool fuzzy;
        std::string detail;
    };
    // Fuzzy wins over any text, even an empty one. The result is "untranslated" only when no
    // non-empty first form exists, as with {""} and {}.
    const std::vector<Case> cases = {
        {{"Hallo"}, true, "fuzzy"},        {{""}, true, "fuzzy"},
        {{"Hallo"}, false, "Hallo"},       {{""}, false, "untranslated"},
        {{}, false, "untranslated"},       {{"", "Dateien"}, false, ""},  // the first form is shown, even empty
        {{sixty}, false, sixty},           {{sixty + "b"}, false, sixty + "\u2026"},
        {{sixty_wide}, false, sixty_wide}, {{sixty_wide + "\xc3\xa9"}, false, sixty_wide + "\u2026"},
    };
    for (const Case& c : cases) {
        CatalogEntry entry = make_catalog_entry("de", "m", "id", c.msgstr, "/p/m.po", 3);
        // The fuzzy flag is set per case after the entry is built.
        entry.fuzzy = c.fuzzy;
        EXPECT_EQ(symbol_detail(entry), c.detail);
    }
}

TEST(MatchesQuery, CaseFoldedSubstringOfIdOrContext) {
    struct Case {
        CatalogKey key;
        std::string query;
        bool matches;
    };
    // An empty query matches any key. "LL" finds "Hello" because both sides are case-folded.
    const std::vector<Case> cases = {
        {{"Hello", std::nullopt}, "", true},
        {{"Hello", std::nullopt}, "LL", true},
        {{"Hello", std::nullopt}, "lo ", false},  // nothing trimmed
        {{"Save", "Menu"}, "menu", true},  // by the context
        {{"Save", std::nullopt}, "menu", false},
        {{"\xc3\x89t\xc3\xa9", std::nullopt}, "\xc3\xa9T", true},  // non-ASCII lower-cased fully
        {{"Kelvin", std::nullopt}, "\xe2\x84\xaa", true},  // the Kelvin sign lower-cases to "k"
        {{"abc", std::nullopt}, "\xc3\xa9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matches_query(c.key, c.query), c.matches) << c.key.msgid << "/" << c.query;
}

TEST(Symbols, NamesPlacesAndTemplatePreference) {
    std::vector<CatalogEntry> entries = {
        make_catalog_entry("de", "messages", "", {"header"}, "/p/de/LC_MESSAGES/messages.po", 1),
        make_catalog_entry("de", "messages", "Open", {"Offnen"}, "/p/de/LC_MESSAGES/messages.po", 5, "menu"),
        make_catalog_entry("de", "messages", "Save", {""}, "/p/de/LC_MESSAGES/messages.po", 0),
        make_catalog_entry("", "messages", "Open", {""}, "/p/messages.pot", 9, "menu"),
        make_catalog_entry("", "messages", "Only template", {""}, "/p/messages.pot", 12),
    };
    const CatalogIndex index = CatalogIndex::build(std::move(entries));

    // The header is not listed. A key with context is named "context|msgid".
    auto symbols = document_symbols(index, "/p/de/LC_MESSAGES/messages.po");
    std::sort(symbols.begin(), symbols.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(symbols, (std::vector<CatalogSymbol>{{"Save", "untranslated", 0}, {"menu|Open", "Offnen", 4}}));
    EXPECT_TRUE(document_symbols(index, "/p/elsewhere.po").empty());

    // An empty query lists every key that has a translation.
    auto places = workspace_symbols(index, "");
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(places, (std::vector<WorkspaceSymbolPlace>{
                          {"Save", ByteLocation{"file:///p/de/LC_MESSAGES/messages.po", {{0, 0}, {0, 0}}}},
                          {"menu|Open", ByteLocation{"file:///p/messages.pot", {{8, 0}, {8, 0}}}},
                      }));
    // Only "menu|Open" matches, through its context.
    EXPECT_EQ(workspace_symbols(index, "MENU").size(), 1u);
    EXPECT_TRUE(workspace_symbols(index, "template").empty());  // template-only keys are not listed
}

}  // namespace
}  // namespace vorlane
