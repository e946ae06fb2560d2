/*
 * Checks where navigation leads for a message key. catalog_locations lists the catalog lines
 * holding the key. definition_locations does the same for the call under a cursor.
 * reference_locations adds every call site in the given sources. Keys match on msgid and context
 * together, and catalog places are file URIs with zero-width ranges at column 0 of the msgid line.
 * The two-template case also runs hover and message_at_cursor inside each template, and the last
 * test covers the helpers that map catalog lines to entries.
 */
#include "features/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/loader.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "features/hover.h"
#include "test_support/catalog_entries.h"

namespace vorlane {
namespace {

// A zero-width range at column 0, the shape every catalog place takes here.
ByteLocation at_line(const std::string& uri, std::uint32_t line) { return ByteLocation{uri, {{line, 0}, {line, 0}}}; }

// Entry lines are stored one higher than the 0-based lines the locations report: 7 becomes 6 and
// 12 becomes 11, while the de_AT entry's 0 stays 0. The menu entry shares the msgid but differs in
// context.
CatalogIndex sample_index() {
    std::vector<CatalogEntry> entries = {
        make_catalog_entry("fr", "messages", "Hello", {"Bonjour"}, "/p/fr/LC_MESSAGES/messages.po", 7),
        make_catalog_entry("de", "messages", "Hello", {"Hallo"}, "/p/de/LC_MESSAGES/messages.po", 1),
        make_catalog_entry("de_AT", "messages", "Hello", {"Servus"}, "/p/de_AT/LC_MESSAGES/messages.po", 0),
        make_catalog_entry("", "messages", "Hello", {""}, "/p/messages.pot", 12),
        make_catalog_entry("de", "messages", "Hello", {"Hallo"}, "/p/de/LC_MESSAGES/messages.po", 1, "menu"),
    };
    return CatalogIndex::build(std::move(entries));
}

TEST(CatalogLocations, TemplateFirstThenLocalesSorted) {
    const CatalogIndex index = sample_index();
    // The template, with an empty locale and a .pot path, comes first, then the locales in the
    // order de, de_AT, fr. The menu-context entry is left out.
    EXPECT_EQ(catalog_locations(index, {"Hello", std::nullopt}),
              (std::vector<ByteLocation>{at_line("file:///p/messages.pot", 11),
                                         at_line("file:///p/de/LC_MESSAGES/messages.po", 0),
                                         at_line("file:///p/de_AT/LC_MESSAGES/messages.po", 0),
                                         at_line("file:///p/fr/LC_MESSAGES/messages.po", 6)}));
    EXPECT_TRUE(catalog_locations(index, {"Missing", std::nullopt}).empty());
}

TEST(DefinitionLocations, CallUnderCursorOnly) {
    const CatalogIndex index = sample_index();
    const auto calls = extract_python("_('Hello')\npgettext('menu', 'Hello')\n_('Nope')\n", build_keyword_map({}));
    // Column 3 lies inside 'Hello' of the first call, which has no context, so it reaches all four
    // context-free entries.
    EXPECT_EQ(definition_locations(calls, {0, 3}, index).size(), 4u);
    // Column 17 is the opening quote of 'Hello' in pgettext('menu', 'Hello'), and only the menu
    // entry has that key.
    EXPECT_EQ(definition_locations(calls, {1, 17}, index),
              (std::vector<ByteLocation>{at_line("file:///p/de/LC_MESSAGES/messages.po", 0)}));
    EXPECT_TRUE(definition_locations(calls, {0, 0}, index).empty());  // on the callee
    EXPECT_TRUE(definition_locations(calls, {2, 3}, index).empty());  // in no catalog
}

TEST(ReferenceLocations, CatalogPlacesThenCallSitesDeduplicated) {
    // Two entries of one file on one line give one place.
    std::vector<CatalogEntry> entries = {
        make_catalog_entry("de", "messages", "Hello", {"A"}, "/p/de/LC_MESSAGES/messages.po", 4),
        make_catalog_entry("de", "messages", "Hello", {"B"}, "/p/de/LC_MESSAGES/messages.po", 4),
    };
    const CatalogIndex index = CatalogIndex::build(std::move(entries));
    const KeywordMap keywords = build_keyword_map({});
    std::vector<SourceDocument> sources = {
        {SourceFile{"file:///p/a.py", extract_python("_('Hello')\n_('Other')\n", keywords)}, "", SourceKind::Python},
        {SourceFile{"file:///p/b.py", extract_python("x = _('Hello') + pgettext('c', 'Hello')", keywords)}, "",
         SourceKind::Python},
    };
    // Catalog places come first, with no second value. Call sites follow with ranges over the
    // quoted literal (columns 2 to 9 in a.py, 6 to 13 in b.py) and second values 0 and 1, the
    // positions of a.py and b.py in sources. b.py's pgettext call has context c and does not
    // count.
    const auto locations = reference_locations({"Hello", std::nullopt}, index, sources);
    EXPECT_EQ(locations, (std::vector<ReferenceLocation>{
                             {at_line("file:///p/de/LC_MESSAGES/messages.po", 3), std::nullopt},
                             {ByteLocation{"file:///p/a.py", {{0, 2}, {0, 9}}}, 0},
                             {ByteLocation{"file:///p/b.py", {{0, 6}, {0, 13}}}, 1},
                         }));
    // A message no catalog holds: its call sites only.
    EXPECT_EQ(reference_locations({"Other", std::nullopt}, index, sources).size(), 1u);
}

// Two themes' templates of one domain hold "Next": from inside either one,
// hover, references and rename find the entry under the cursor, and
// references and definition name both templates (least path first).
TEST(TwoTemplatesOfOneDomain, EitherAnswersAndReferencesNameBoth) {
    const std::string header = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    const std::vector<std::pair<std::string, std::string>> templates = {
        {"/p/themes/readthedocs/messages.pot",
         header + "msgid \"Previous\"\nmsgstr \"\"\n\nmsgid \"Next\"\nmsgstr \"\"\n"},
        {"/p/themes/mkdocs/messages.pot", header + "msgid \"Next\"\nmsgstr \"\"\n"},
    };
    const std::string de = "/p/themes/mkdocs/locales/de/LC_MESSAGES/messages.po";
    // Loaded in both orders: the index must not depend on which came last.
    for (const bool reversed : {false, true}) {
        std::vector<CatalogEntry> entries;
        for (std::size_t i = 0; i < templates.size(); ++i) {
            // Walks templates front to back, or back to front when reversed.
            const auto& [path, text] = templates[reversed ? templates.size() - 1 - i : i];
            // Templates load with an empty locale, as the .pot entry in sample_index has.
            auto loaded = load_catalog_text(text, path, "", "messages");
            ASSERT_TRUE(loaded);
            for (CatalogEntry& entry : *loaded) entries.push_back(std::move(entry));
        }
        entries.push_back(make_catalog_entry("de", "messages", "Next", {"Weiter"}, de, 5));
        const CatalogIndex index = CatalogIndex::build(std::move(entries));
        const std::vector<ByteLocation> catalogs = {at_line("file:///p/themes/mkdocs/messages.pot", 4),
                                                    at_line("file://" + de, 4),
                                                    at_line("file:///p/themes/readthedocs/messages.pot", 7)};
        // Both templates, least path first, come before the de catalog. The catalogs vector is
        // listed in another order, so this reordering is what the test checks.
        const std::vector<ByteLocation> expected_references = {catalogs[0], catalogs[2], catalogs[1]};

        for (const auto& [path, text] : templates) {
            const std::uint32_t next_line = path.find("readthedocs") != std::string::npos ? 7 : 4;
            // Only this path's entries go into the document, so each template answers from its own
            // entries even though both hold Next.
            const std::vector<const CatalogEntry*> own = entries_in_catalog_file(index, path);
            const CursorDocument document = CursorDocument::catalog(text, own);
            const auto hover = hover_at_cursor(document, {next_line, 0}, index);
            ASSERT_TRUE(hover) << path;
            // The table lists only de; the templates' empty msgstr rows do not appear.
            EXPECT_EQ(hover->markdown,
                      "**msgid** `Next`\n\n| Locale | Domain | Translation |\n|--------|--------|-------------|\n"
                      "| de | messages | Weiter |\n");
            const auto referenced = message_at_cursor(document, {next_line, 0}, CatalogReach::MsgidKeywordLine);
            ASSERT_TRUE(referenced) << path;
            std::vector<ByteLocation> places;
            // With no sources, only catalog places come back.
            for (const ReferenceLocation& place : reference_locations(referenced->key, index, {})) {
                places.push_back(place.location);
            }
            EXPECT_EQ(places, expected_references) << path;
            const auto renamed = message_at_cursor(document, {next_line, 0}, CatalogReach::MsgidText);
            ASSERT_TRUE(renamed) << path;
            EXPECT_EQ(renamed->key, (CatalogKey{"Next", std::nullopt}));
            // Columns 7 to 11 hold Next between the quotes on either template's line.
            EXPECT_EQ(renamed->range, (ByteRange{{next_line, 7}, {next_line, 11}}));
        }
        const auto calls = extract_python("_('Next')\n", build_keyword_map({}));
        // A Python call on Next leads to the same three places in the same order.
        EXPECT_EQ(definition_locations(calls, {0, 3}, index), expected_references);
    }
}

TEST(CatalogMsgidAtLine, OnlyOneLineMsgidsOfMessages) {
    const std::string text =
        "msgid \"\"\n"  // 0: header
        "msgstr \"\"\n"
        "\n"
        "msgid \"Hello \\\"x\\\"\"\n"  // 3
        "msgstr \"Hallo\"\n"
        "\n"
        "msgid \"\"\n"  // 6: multi-line msgid
        "\"Two \"\n"
        "\"lines\"\n"
        "msgstr \"\"\n"
        "\n"
        "#~ msgid \"Old\"\n"  // 11: obsolete
        "#~ msgstr \"Alt\"\n";
    const CatalogEntry header = make_catalog_entry("de", "m", "", {"h"}, "/p/m.po", 1);
    const CatalogEntry hello = make_catalog_entry("de", "m", "Hello \"x\"", {"Hallo"}, "/p/m.po", 4, "ctx");
    const CatalogEntry two = make_catalog_entry("de", "m", "Two lines", {""}, "/p/m.po", 7);
    CatalogEntry old = make_catalog_entry("de", "m", "Old", {""}, "/p/m.po", 12);
    old.obsolete = true;
    const std::vector<const CatalogEntry*> entries = {&header, &hello, &two, &old};
    const CatalogLines lines = split_catalog_lines(text);

    const auto found = catalog_msgid_at_line(entries, lines, 3);
    ASSERT_TRUE(found);
    // The range covers the text as written between the quotes, escapes included (11 bytes, 7 to
    // 18), while the key holds the unescaped msgid.
    EXPECT_EQ(found->range, (ByteRange{{3, 7}, {3, 18}}));
    EXPECT_EQ(found->key, (CatalogKey{"Hello \"x\"", "ctx"}));
    // The header, a msgstr line, both lines of the multi-line msgid, the obsolete entry and a line
    // past the end all give nothing.
    for (const std::uint32_t line : {0u, 4u, 6u, 7u, 11u, 40u}) {
        EXPECT_FALSE(catalog_msgid_at_line(entries, lines, line)) << line;
    }
    // An entry is found by its keyword line even when its msgid spans several lines, but not from
    // a continuation line.
    EXPECT_EQ(catalog_entry_on_msgid_line(entries, 6), &two);
    EXPECT_EQ(catalog_entry_on_msgid_line(entries, 7), nullptr);
    EXPECT_EQ(catalog_entry_on_msgid_line(entries, 0), nullptr);  // the header is no message
}

}  // namespace
}  // namespace vorlane
