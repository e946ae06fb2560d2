#include "features/completion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "test_support/catalog_entries.h"
#include "test_support/cursor_marker.h"

namespace vorlane {
namespace {

using test::take_cursor;

CatalogIndex index_of(const std::vector<std::pair<std::string, std::optional<std::string>>>& keys) {
    std::vector<CatalogEntry> entries;
    for (const auto& [msgid, msgctxt] : keys) {
        entries.push_back(make_catalog_entry("de", "m", msgid, {"de:" + msgid}, "de.po", 0, msgctxt));
    }
    return CatalogIndex::build(std::move(entries));
}

struct Answer {
    std::vector<std::string> labels;
    BytePosition replace_start;
};

Answer complete(std::string source, const CatalogIndex& index) {
    const BytePosition cursor = take_cursor(source);
    const std::vector<ExtractedCall> calls = extract_python(source, build_keyword_map({}));
    const CompletionAnswer answer = complete_at(source, calls, cursor, index);
    Answer out{{}, answer.replace_start};
    for (const CompletionProposal& proposal : answer.proposals) out.labels.push_back(proposal.key->msgid);
    return out;
}

TEST(CompleteAt, MatchesAndRanksTheTypedText) {
    const CatalogIndex index = index_of({{"Unsaved", std::nullopt},
                                         {"Close and save", std::nullopt},
                                         {"Save", std::nullopt},
                                         {"Open", std::nullopt},
                                         {"Open", "menu"},
                                         {"\u00c4RGER", std::nullopt},
                                         {"Stra\u00dfe", std::nullopt}});
    using Labels = std::vector<std::string>;
    struct Case {
        const char* source;
        Labels labels;
    };
    const std::vector<Case> cases = {
        {"_('sa^')", {"Save", "Close and save", "Unsaved"}},  // starts-with first, then bytes
        {"_('SA^')", {"Save", "Close and save", "Unsaved"}},  // case-insensitive
        {"_('\u00e4r^')", {"\u00c4RGER"}},  // full Unicode lower case
        {"_(\"\"\"sa^\"\"\")", {"Save", "Close and save", "Unsaved"}},  // triple quotes
        {"_(R'sa^')", {"Save", "Close and save", "Unsaved"}},  // prefix letters
        {"pgettext('menu', 'op^')", {"Open", "Open"}},
        {"_('zz^')", {}},
        {"_(^'sa')", {}},  // on the opening quote
        {"_('sa')^", {}},  // after the literal
        {"_('a' 's^')", {}},  // a later part of a concatenation
        {"_('''x\ns^''')", {}},  // a later line of the literal
        {"_(f's^')", {}},  // not a literal msgid
        {"x = 's^'", {}},  // not a call
    };
    for (const Case& c : cases) EXPECT_EQ(complete(c.source, index).labels, c.labels) << c.source;

    // The call's context ranks first.
    const std::vector<CompletionProposal> menu =
        complete_at("pgettext('menu', 'op')", extract_python("pgettext('menu', 'op')", build_keyword_map({})), {0, 20},
                    index)
            .proposals;
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].key->msgctxt, "menu");
}

TEST(CompleteAt, ReplacementStartsAfterThePrefixAndQuote) {
    const CatalogIndex index = index_of({{"Save", std::nullopt}});
    const std::vector<std::pair<const char*, BytePosition>> cases = {
        {"_('sa^')", {0, 3}},
        {"x = '\u00e9'; _(u\"S^\")", {0, 14}},  // bytes after a two-byte character
        {"_(\n  '''S^''')", {1, 5}},
        {"_('^')", {0, 3}},  // nothing typed: zero width at the cursor
    };
    for (const auto& [source, start] : cases) {
        const Answer answer = complete(source, index);
        ASSERT_EQ(answer.labels.size(), 1u) << source;
        EXPECT_EQ(answer.replace_start, start) << source;
    }
}

TEST(CompleteAt, ShortTypedTextIsCutWithoutTablesLongerTextHasThem) {
    std::vector<CatalogEntry> entries;
    for (int i = 0; i < 150; ++i) {
        const std::string id = "key " + std::to_string(1000 + i);
        entries.push_back(make_catalog_entry("de", "m", id, {""}, "de.po"));
        entries.push_back(make_catalog_entry("fr", "m", id, {"fr " + std::to_string(i)}, "fr.po"));
    }
    const CatalogIndex index = CatalogIndex::build(std::move(entries));
    auto run = [&](std::string source) {
        const BytePosition cursor = take_cursor(source);
        return complete_at(source, extract_python(source, build_keyword_map({})), cursor, index).proposals;
    };
    const auto one = run("_('k^')");
    ASSERT_EQ(one.size(), 100u);
    EXPECT_EQ(one.front().key->msgid, "key 1000");
    EXPECT_EQ(one.back().key->msgid, "key 1099");
    EXPECT_EQ(one.back().sort_text, "0099");
    EXPECT_EQ(one.front().detail, "[de] (untranslated)");
    EXPECT_FALSE(one.front().documentation);

    const auto two = run("_('ke^')");
    ASSERT_EQ(two.size(), 150u);
    EXPECT_EQ(two[149].sort_text, "0149");
    EXPECT_EQ(two[0].documentation,
              "| Locale | Translation |\n|--------|-------------|\n"
              "| de | _(untranslated)_ |\n| fr | fr 0 |\n");
}

TEST(LiteralContentOffset, SkipsPrefixLettersAndTheOpeningQuote) {
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases = {
        {"'x", 1},  {"\"\"\"x", 3}, {"'''", 3}, {"''", 1}, {"Rb'", 3},
        {"u\"", 2}, {"f'x", {}},    {"br", {}}, {"", {}},  {"x'", {}},
    };
    for (const auto& [text, offset] : cases) EXPECT_EQ(literal_content_offset(text), offset) << text;
}

}  // namespace
}  // namespace vorlane
