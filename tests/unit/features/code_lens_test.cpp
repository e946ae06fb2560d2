/*
 * Tests the lens records that pair a catalog key with a kind and an optional locale: how they are
 * written as a JSON tree and as text, which JSON shapes the reader accepts or refuses, where
 * lenses are placed in a catalog's text or on an extracted source call, and which titles they get.
 * Writing and reading are checked together, since every record that is written must read back
 * equal. Placement tests build entries with make_catalog_entry and compare whole vectors of
 * PlacedLens. Title tests count locales from a CatalogIndex for catalog lenses and matching calls
 * for source lenses.
 */
#include "features/code_lens.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "test_support/catalog_entries.h"

namespace vorlane {
namespace {

using nlohmann::json;

// The members come out sorted by name (key, kind, locale), and msgctxt inside key is always
// written, as null when absent. An absent locale drops the member entirely instead of writing
// null.
TEST(LensData, WritesMembersInNameOrder) {
    EXPECT_EQ(lens_data_to_json({{"Hi", "ctx"}, LensKind::Catalog, "de"}).dump(),
              R"({"key":{"msgctxt":"ctx","msgid":"Hi"},"kind":"Catalog","locale":"de"})");
    EXPECT_EQ(lens_data_to_json({{"Hi", std::nullopt}, LensKind::Source, std::nullopt}).dump(),
              R"({"key":{"msgctxt":null,"msgid":"Hi"},"kind":"Source"})");
}

// The text a catalog's lenses are written with is the tree's dump, escapes
// and replaced invalid UTF-8 included.
TEST(LensData, TextIsTheTreesDump) {
    // The cases exercise escaping: quotes, a backslash, control bytes, a NUL inside the context,
    // invalid or truncated UTF-8, and multi-byte characters including U+2028.
    const std::vector<LensData> cases = {
        {{"Hi", std::nullopt}, LensKind::Source, std::nullopt},
        {{"say \"x\"\\ \n\t\x01", "ctx\x7f"}, LensKind::Catalog, "pt_BR"},
        {{"bad \xff\xfe utf-8 \xc3", std::string("nul\0in", 6)}, LensKind::Catalog, "x\xe2\x80"},
        {{"\xc3\xa9t\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80", std::nullopt}, LensKind::Source, ""},
    };
    for (const LensData& data : cases) {
        // The expected tree is built by hand. nlohmann::json's default object type keeps keys
        // sorted, so its dump orders the members the same way the writer is expected to.
        json tree = {
            {"key",
             {{"msgctxt", data.key.msgctxt ? json(*data.key.msgctxt) : json(nullptr)}, {"msgid", data.key.msgid}}},
            {"kind", data.kind == LensKind::Catalog ? "Catalog" : "Source"}};
        // Locale is added only when present, matching the writer's omission of an absent one.
        if (data.locale) tree["locale"] = *data.locale;
        std::string text;
        // The writer appends to the given string, and starting from an empty string makes the
        // comparison cover all of its output.
        append_lens_data_json(text, data);
        // This dump is compact (indent -1), does not escape non-ASCII (ensure_ascii false) and
        // replaces invalid UTF-8 instead of throwing, which is the text the writer must match byte
        // for byte.
        EXPECT_EQ(text, tree.dump(-1, ' ', false, json::error_handler_t::replace)) << data.key.msgid;
    }
}

TEST(LensData, ReadsBothFormsAndRefusesOtherShapes) {
    const LensData source{{"Hi", std::nullopt}, LensKind::Source, std::nullopt};
    const LensData catalog{{"Hi", "ctx"}, LensKind::Catalog, "de"};
    struct Case {
        const char* text;
        // The expected record, or std::nullopt when the text must be refused.
        std::optional<LensData> read;  // none: refused
    };
    // Accepted are an object with its members in any order, with key as an object or as a [msgid,
    // msgctxt] array and kind as a string or as a one-member object whose value is null, and an
    // array [key, kind] with an optional third locale. Refused are duplicate members at any depth,
    // even ignored ones, a missing key or kind, the wrong letter case, other value types, arrays
    // of the wrong length, bare scalars, a lone surrogate escape, truncated text and empty text.
    const std::vector<Case> cases = {
        {R"({"key":{"msgctxt":null,"msgid":"Hi"},"kind":"Source"})", source},
        {R"({"kind":"Catalog","locale":"de","key":["Hi","ctx"]})", catalog},  // any order, key as array
        {R"({"key":{"msgid":"Hi"},"kind":"Source","locale":null})", source},  // null locale
        {R"({"key":{"msgid":"Hi","extra":1},"kind":"Source","other":[1,2]})", source},  // unknown members ignored
        {R"({"key":{"msgid":"Hi"},"kind":{"Source":null}})", source},  // kind as an object
        {R"([{"msgid":"Hi"},"Source"])", source},
        {R"([["Hi","ctx"],"Catalog","de"])", catalog},
        {R"([["Hi",null],"Source",null])", source},
        {R"({"key":{"msgid":"Hi"},"kind":"Source","kind":"Source"})", std::nullopt},  // duplicate member
        {R"({"key":{"msgid":"Hi","msgid":"Ho"},"kind":"Source"})", std::nullopt},  // duplicate inside the key
        {R"({"key":{"msgid":"Hi"},"kind":"Source","x":1,"x":2})", std::nullopt},  // even an ignored one
        {R"({"kind":"Source"})", std::nullopt},
        {R"({"key":{"msgid":"Hi"}})", std::nullopt},
        {R"({"key":{"msgid":"Hi"},"kind":"source"})", std::nullopt},
        {R"({"key":{"msgid":"Hi"},"kind":{"Source":null,"Catalog":null}})", std::nullopt},
        {R"({"key":{"msgid":"Hi"},"kind":{"Source":1}})", std::nullopt},
        {R"({"key":{"msgid":"Hi"},"kind":0})", std::nullopt},
        {R"({"key":{"msgid":"Hi"},"kind":"Source","locale":5})", std::nullopt},
        {R"({"key":{"msgid":5},"kind":"Source"})", std::nullopt},
        {R"([{"msgid":"Hi"}])", std::nullopt},
        {R"([{"msgid":"Hi"},"Source",null,null])", std::nullopt},
        {R"("Source")", std::nullopt},
        {"42", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {R"({"key":{"msgid":"\uD800"},"kind":"Source"})", std::nullopt},  // a lone surrogate escape
        {R"({"key":)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const Result<LensData> read = lens_data_from_json_text(c.text);
        if (c.read) {
            // The reader's error is printed so that an unexpected refusal names its cause.
            ASSERT_TRUE(read) << c.text << ": " << read.error();
            EXPECT_EQ(*read, *c.read) << c.text;
        } else {
            EXPECT_FALSE(read) << c.text;
        }
    }
    // What is written is read back.
    for (const LensData& data : {source, catalog}) {
        // The round trip goes through the tree instead of text, so it tests only the writer's
        // shape against the reader.
        const Result<LensData> read = lens_data_from_json(lens_data_to_json(data));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, data);
    }
}

TEST(CatalogCodeLenses, OnePerKeyWhereTheTextHasIt) {
    const std::string text =
        "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\n"
        "msgid \"a\"\nmsgstr \"A\"\n\n"
        "msgctxt \"c\"\nmsgid \"a\"\nmsgstr \"A2\"\n\n"
        "msgid \"a\"\nmsgstr \"again\"\n";
    CatalogEntry header = make_catalog_entry("de", "m", "", {"Language: de\n"}, "de.po", 1);
    CatalogEntry a = make_catalog_entry("de", "m", "a", {"A"}, "de.po", 5);
    CatalogEntry a_again = make_catalog_entry("de", "m", "a", {"again"}, "de.po", 12);
    CatalogEntry a_ctx = make_catalog_entry("de", "m", "a", {"A2"}, "de.po", 9, "c");
    CatalogEntry gone = make_catalog_entry("de", "m", "deleted in the editor", {"x"}, "de.po", 20);
    const std::vector<const CatalogEntry*> entries{&a_ctx, &a, &a_again, &gone, &header};
    const std::vector<PlacedLens> lenses = catalog_code_lenses(text, entries);
    EXPECT_EQ(lenses, (std::vector<PlacedLens>{
                          {{{8, 0}, {8, 0}}, {{"a", "c"}, LensKind::Catalog, "de"}},
                          {{{4, 0}, {4, 0}}, {{"a", std::nullopt}, LensKind::Catalog, "de"}},
                      }));

    // An entry with an empty locale, as a template's entry has, still gets a lens, but its data
    // carries no locale.
    CatalogEntry in_template = make_catalog_entry("", "m", "a", {""}, "m.pot", 5);
    const std::vector<const CatalogEntry*> template_entries{&in_template};
    ASSERT_EQ(catalog_code_lenses(text, template_entries).size(), 1u);
    EXPECT_FALSE(catalog_code_lenses(text, template_entries)[0].data.locale) << "a template carries no locale";
}

// In the index, key k has a fuzzy de translation, a fr translation and an empty it one. The
// expected count "2 of 3" therefore treats a fuzzy translation as translated, and only the lens's
// own locale adds the fuzzy suffix. Both fr and a lens with no locale give the bare count, and an
// empty index gives "0 of 0".
TEST(CodeLensTitle, CountsUsesAndTranslatedLocales) {
    auto with_fuzzy = [](CatalogEntry entry) {
        entry.fuzzy = true;
        return entry;
    };
    const CatalogIndex index = CatalogIndex::build({
        with_fuzzy(make_catalog_entry("de", "m", "k", {"K"}, "de.po")),
        make_catalog_entry("fr", "m", "k", {"K"}, "fr.po"),
        make_catalog_entry("it", "m", "k", {""}, "it.po"),
    });
    const CatalogKey key{"k", std::nullopt};
    EXPECT_EQ(code_lens_title({key, LensKind::Catalog, "de"}, index, {}), "2 of 3 locales translated \u00b7 fuzzy");
    EXPECT_EQ(code_lens_title({key, LensKind::Catalog, "fr"}, index, {}), "2 of 3 locales translated");
    EXPECT_EQ(code_lens_title({key, LensKind::Catalog, std::nullopt}, index, {}), "2 of 3 locales translated");
    EXPECT_EQ(code_lens_title({key, LensKind::Catalog, "de"}, CatalogIndex::build({}), {}),
              "0 of 0 locales translated");

    // Builds a call that has only a msgid and a context. That is all that use counting is expected
    // to look at.
    auto call = [](std::string msgid, std::optional<std::string> msgctxt) {
        ExtractedCall c;
        c.msgid = std::move(msgid);
        c.msgctxt = std::move(msgctxt);
        return c;
    };
    const std::vector<ExtractedCall> calls = {call("k", std::nullopt), call("k", "ctx"), call("other", std::nullopt)};
    // The count needs both msgid and context to match, so ("k", none) matches one of the three
    // calls. A count of one is written as "time", while any other count is written as "times".
    EXPECT_EQ(code_lens_title({key, LensKind::Source, std::nullopt}, index, calls), "used 1 time");
    EXPECT_EQ(code_lens_title({{"k", "ctx"}, LensKind::Source, std::nullopt}, index, {calls[1], calls[1]}),
              "used 2 times");
    EXPECT_EQ(code_lens_title({{"none", std::nullopt}, LensKind::Source, std::nullopt}, index, calls), "used 0 times");
}

// With no msgid there is no lens. Otherwise the lens covers the call's whole range, unless a msgid
// range is set, in which case it covers that range instead.
TEST(SourceCodeLens, OnTheMsgidRangeOrTheCall) {
    ExtractedCall call;
    call.range = {{1, 0}, {1, 9}};
    EXPECT_FALSE(source_code_lens(call)) << "no msgid";
    call.msgid = "a";
    EXPECT_EQ(source_code_lens(call)->range, call.range);
    call.msgid_range = ByteRange{{1, 2}, {1, 5}};
    EXPECT_EQ(source_code_lens(call),
              (PlacedLens{{{1, 2}, {1, 5}}, {{"a", std::nullopt}, LensKind::Source, std::nullopt}}));
}

}  // namespace
}  // namespace vorlane
