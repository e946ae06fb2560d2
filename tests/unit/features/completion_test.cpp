#include "features/completion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/jinja_extractor.h"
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

Answer complete(std::string source, const CatalogIndex& index, SourceKind kind = SourceKind::Python) {
    const BytePosition cursor = take_cursor(source);
    const KeywordMap keywords = build_keyword_map({});
    const std::vector<ExtractedCall> calls =
        kind == SourceKind::Python ? extract_python(source, keywords) : extract_jinja(source, keywords);
    const CompletionAnswer answer = complete_at(source, kind, calls, cursor, index);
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
        complete_at("pgettext('menu', 'op')", SourceKind::Python,
                    extract_python("pgettext('menu', 'op')", build_keyword_map({})), {0, 20}, index)
            .proposals;
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].key->msgctxt, "menu");
}

// A template's run of adjacent literals is one msgid, as a Python
// concatenation is: only its first literal completes.
TEST(CompleteAt, TemplateRunOfLiteralsCompletesInItsFirstLiteral) {
    const CatalogIndex index = index_of({{"Save", std::nullopt}});
    const Answer first = complete("{{ _('sa^' \"x\") }}", index, SourceKind::Jinja);
    EXPECT_EQ(first.labels, std::vector<std::string>{"Save"});
    EXPECT_EQ(first.replace_start, (BytePosition{0, 6}));
    EXPECT_TRUE(complete("{{ _('x' \"sa^\") }}", index, SourceKind::Jinja).labels.empty());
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
        return complete_at(source, SourceKind::Python, extract_python(source, build_keyword_map({})), cursor, index)
            .proposals;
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

// The new text of each of `msgids` in the completion at the cursor of
// `source` (none: not proposed). Each proposal applied must leave one call
// whose msgid is the proposal's followed by what stood between the cursor
// and the literal's closing quote.
using NewTexts = std::vector<std::optional<std::string>>;
NewTexts proposed_texts(std::string source, SourceKind kind, const CatalogIndex& index,
                        const std::vector<std::string>& msgids) {
    const KeywordMap keywords = build_keyword_map({});
    const auto extract = [&](std::string_view text) {
        return kind == SourceKind::Python ? extract_python(text, keywords) : extract_jinja(text, keywords);
    };
    const std::size_t cursor_offset = source.find('^');
    const BytePosition cursor = take_cursor(source);
    const CompletionAnswer answer = complete_at(source, kind, extract(source), cursor, index);
    const std::string after_cursor = source.substr(cursor_offset);
    const std::string kept = after_cursor.substr(0, after_cursor.find_first_of("'\""));
    NewTexts actual(msgids.size());
    for (const CompletionProposal& proposal : answer.proposals) {
        const auto at = std::find(msgids.begin(), msgids.end(), proposal.key->msgid);
        EXPECT_NE(at, msgids.end()) << proposal.key->msgid;
        if (at == msgids.end()) continue;
        actual[static_cast<std::size_t>(at - msgids.begin())] = proposal.new_text;

        EXPECT_EQ(answer.replace_start.line, cursor.line) << source;
        const std::size_t replaced = cursor.byte_column - answer.replace_start.byte_column;
        std::string edited = source;
        edited.replace(cursor_offset - replaced, replaced, proposal.new_text);
        const std::vector<ExtractedCall> calls = extract(edited);
        EXPECT_EQ(calls.size(), 1u) << edited;
        if (calls.size() == 1) {
            EXPECT_EQ(calls[0].msgid, proposal.key->msgid + kept) << edited;
        }
    }
    return actual;
}

// The new text is the msgid written as the content of the literal the cursor
// is in; applied over the replaced range it leaves a call whose msgid is the
// chosen one. A raw literal leaves out what it cannot hold as it is.
TEST(CompleteAt, NewTextIsTheMsgidWrittenForTheLiteral) {
    const std::vector<std::string> msgids = {"Ahmia's blacklist.", "Say \"hi\"", "C:\\dir", "two\nlines\ttab"};
    const CatalogIndex index = index_of(
        {{msgids[0], std::nullopt}, {msgids[1], std::nullopt}, {msgids[2], std::nullopt}, {msgids[3], std::nullopt}});
    struct Case {
        SourceKind kind;
        const char* source;
        NewTexts new_texts;
    };
    const SourceKind py = SourceKind::Python;
    const SourceKind jinja = SourceKind::Jinja;
    const std::vector<Case> cases = {
        {py, "_('^')", {"Ahmia\\'s blacklist.", "Say \"hi\"", "C:\\\\dir", "two\\nlines\\ttab"}},
        {py, "_(\"^\")", {"Ahmia's blacklist.", "Say \\\"hi\\\"", "C:\\\\dir", "two\\nlines\\ttab"}},
        {py, "_('''^''')", {"Ahmia\\'s blacklist.", "Say \"hi\"", "C:\\\\dir", "two\\nlines\\ttab"}},
        {py, "_(\"\"\"^\"\"\")", {"Ahmia's blacklist.", "Say \\\"hi\\\"", "C:\\\\dir", "two\\nlines\\ttab"}},
        {py, "_(u'^')", {"Ahmia\\'s blacklist.", "Say \"hi\"", "C:\\\\dir", "two\\nlines\\ttab"}},
        // Raw: the text as it is, or nothing when a quote, a line break, or a
        // final quote or backslash cannot stand in it unescaped.
        {py, "_(r'^')", {std::nullopt, "Say \"hi\"", "C:\\dir", std::nullopt}},
        {py, "_(R\"^\")", {"Ahmia's blacklist.", std::nullopt, "C:\\dir", std::nullopt}},
        {py, "_(r'''^''')", {"Ahmia's blacklist.", "Say \"hi\"", "C:\\dir", "two\nlines\ttab"}},
        {py, "_(r\"\"\"^\"\"\")", {"Ahmia's blacklist.", std::nullopt, "C:\\dir", "two\nlines\ttab"}},
        // The typed text is replaced; what follows the cursor stays.
        {py, "_('Ahm^ia')", {"Ahmia\\'s blacklist.", std::nullopt, std::nullopt, std::nullopt}},
        {jinja, "{{ _('^') }}", {"Ahmia\\'s blacklist.", "Say \"hi\"", "C:\\\\dir", "two\\nlines\\ttab"}},
        {jinja, "{{ _(\"^\") }}", {"Ahmia's blacklist.", "Say \\\"hi\\\"", "C:\\\\dir", "two\\nlines\\ttab"}},
    };
    for (const Case& c : cases) EXPECT_EQ(proposed_texts(c.source, c.kind, index, msgids), c.new_texts) << c.source;
}

// Inside an f-string's replacement field the msgid is written as it is, in
// the literal's own quotes, or not proposed; outside one nothing changes.
TEST(CompleteAt, InAnFstringFieldWritesTheMsgidAsItIsOrLeavesItOut) {
    const std::vector<std::string> msgids = {"it's", "say \"hi\"", "C:\\dir", "two\nlines", "tab\there", "plain"};
    std::vector<std::pair<std::string, std::optional<std::string>>> keys;
    for (const std::string& msgid : msgids) keys.emplace_back(msgid, std::nullopt);
    const CatalogIndex index = index_of(keys);
    const std::optional<std::string> none;
    struct Case {
        const char* source;
        NewTexts new_texts;
    };
    const std::vector<Case> cases = {
        {"f\"{_('^')}\"", {none, none, none, none, "tab\there", "plain"}},
        {"rf\"{_('^')}\"", {none, none, none, none, "tab\there", "plain"}},
        {"f'{_(\"^\")}'", {none, none, none, none, "tab\there", "plain"}},
        {"f\"\"\"{_('^')}\"\"\"", {none, "say \"hi\"", none, none, "tab\there", "plain"}},
        {"f\"\"\"{_('''^''')}\"\"\"", {"it's", "say \"hi\"", none, "two\nlines", "tab\there", "plain"}},
        // A triple-quoted literal cannot end in its own quote.
        {"f'''{_(\"\"\"^\"\"\")}'''", {"it's", none, none, "two\nlines", "tab\there", "plain"}},
        {"f\"\"\"{f'{_(\"^\")}'}\"\"\"", {none, none, none, none, "tab\there", "plain"}},
        {"f\"{v:{_('^')}}\"", {none, none, none, none, "tab\there", "plain"}},
        // Beside an f-string, not in it: escaped as anywhere else.
        {"f\"{v}\" + _('^')", {"it\\'s", "say \"hi\"", "C:\\\\dir", "two\\nlines", "tab\\there", "plain"}},
        {"a = f\"{v}\" + _('^') + (", {"it\\'s", "say \"hi\"", "C:\\\\dir", "two\\nlines", "tab\\there", "plain"}},
        // In an f-string whose closing quote is not typed yet: as if closed.
        {"d = f\"{_('^')}", {none, none, none, none, "tab\there", "plain"}},
        {"d = f\"{_('^')}\ne = 1\n", {none, none, none, none, "tab\there", "plain"}},
        {"d = f'{_(\"^\")}", {none, none, none, none, "tab\there", "plain"}},
        {"d = f\"\"\"\n{_('^')}", {none, "say \"hi\"", none, none, "tab\there", "plain"}},
        {"d = f'''\n{_(\"^\")}\ne = 1\n", {"it's", none, none, none, "tab\there", "plain"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proposed_texts(c.source, SourceKind::Python, index, msgids), c.new_texts) << c.source;
    }
}

// What a field cannot hold is left out before the cut: a short typed text
// still gets the first hundred that it can hold.
TEST(CompleteAt, FstringFieldStillFillsTheShortAnswer) {
    std::vector<std::pair<std::string, std::optional<std::string>>> keys;
    for (int i = 0; i < 150; ++i) {
        keys.emplace_back("key " + std::to_string(1000 + i), std::nullopt);
        keys.emplace_back("k'ey " + std::to_string(1000 + i), std::nullopt);  // ranks first
    }
    const CatalogIndex index = index_of(keys);
    const std::vector<std::string> labels = complete("f\"{_('k^')}\"", index).labels;
    ASSERT_EQ(labels.size(), kCompletionShortLimit);
    EXPECT_EQ(labels.front(), "key 1000");
    EXPECT_EQ(labels.back(), "key 1099");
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
