/*
 * Checks the hint text shown after a translation call and which calls get one. inlay_hint_label
 * gives " = " plus the first form of a live entry in the given locale, cut at forty characters
 * with an ellipsis. inlay_hints_in_range keeps the calls whose range touches the requested one and
 * places each hint where its call ends. inlay_hint_locale picks the locale to use when none is
 * given.
 */
#include "features/inlay_hint.h"

#include <gtest/gtest.h>

#include "test_support/catalog_entries.h"

namespace vorlane {
namespace {

// Only msgid and range are set; the label cases pass a default range.
ExtractedCall call(std::string msgid, ByteRange range) {
    ExtractedCall c;
    c.msgid = std::move(msgid);
    c.range = range;
    return c;
}

TEST(InlayHintLabel, TextCutSuffixAndLiveEntry) {
    const std::string forty(40, 'x');
    CatalogEntry fuzzy_empty = make_catalog_entry("de", "m", "fuzzy empty", {""}, "de.po");
    fuzzy_empty.fuzzy = true;
    CatalogEntry obsolete = make_catalog_entry("de", "a", "obsolete first", {"old"}, "a.po");
    obsolete.obsolete = true;
    const CatalogIndex index = CatalogIndex::build({
        make_catalog_entry("de", "m", "forty", {forty}, "de.po"),
        make_catalog_entry("de", "m", "forty-one", {forty + "y"}, "de.po"),
        make_catalog_entry("de", "m", "umlauts", {std::string(39, 'a') + "\u00e4\u00f6"}, "de.po"),
        make_catalog_entry("de", "m", "plural", {"", "many"}, "de.po"),
        fuzzy_empty,
        obsolete,
        make_catalog_entry("de", "b", "obsolete first", {"new"}, "b.po"),
        make_catalog_entry("fr", "m", "french only", {"fr"}, "fr.po"),
    });
    struct Case {
        const char* msgid;
        std::optional<std::string> label;
    };
    // The cut counts characters, not bytes: the umlauts text is 41 characters (43 bytes) and keeps
    // 39 a's plus ä, 40 characters, before the ellipsis. The obsolete a.po entry yields to the
    // live b.po one.
    const std::vector<Case> cases = {
        {"forty", " = " + forty},
        {"forty-one", " = " + forty + "\u2026"},
        {"umlauts", " = " + std::string(39, 'a') + "\u00e4\u2026"},  // cut after a two-byte character
        {"plural", " = "},  // the first form, even when empty
        {"fuzzy empty", " = (untranslated) (fuzzy)"},
        {"obsolete first", " = new"},
        {"french only", std::nullopt},
        {"nowhere", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(inlay_hint_label(index, "de", call(c.msgid, {})), c.label) << c.msgid;
    ExtractedCall no_msgid;
    // A call with no msgid gets no label.
    EXPECT_FALSE(inlay_hint_label(index, "de", no_msgid));
}

TEST(InlayHints, CallsTouchingTheRangeAndTheLocale) {
    const CatalogIndex index = CatalogIndex::build(
        {make_catalog_entry("fr", "m", "a", {"A"}, "fr.po"), make_catalog_entry("de", "m", "a", {"Ä"}, "de.po")});
    const std::vector<ExtractedCall> calls = {call("a", {{0, 0}, {0, 5}}), call("a", {{1, 0}, {2, 3}}),
                                              call("a", {{3, 4}, {3, 9}})};
    auto lines = [&](ByteRange requested) {
        std::vector<std::uint32_t> out;
        for (const InlayHintLabel& hint : inlay_hints_in_range(calls, requested, index, "de")) {
            out.push_back(hint.position.line);
        }
        return out;
    };
    using Lines = std::vector<std::uint32_t>;
    EXPECT_EQ(lines({{0, 5}, {3, 4}}), (Lines{0, 2, 3})) << "touching at both ends";
    // Moving each end one byte inward drops both outer calls.
    EXPECT_EQ(lines({{0, 6}, {3, 3}}), (Lines{2}));
    EXPECT_EQ(inlay_hints_in_range(calls, {{2, 0}, {2, 0}}, index, "de"),
              (std::vector<InlayHintLabel>{{{2, 3}, " = \u00c4"}}))
        << "placed at the end of a multi-line call";

    // With no locale given, an index holding fr and de yields de. A given locale comes back even
    // if no entry has it, and an empty index gives none.
    EXPECT_EQ(inlay_hint_locale(std::nullopt, index), "de");
    EXPECT_EQ(inlay_hint_locale("xx", index), "xx");
    EXPECT_FALSE(inlay_hint_locale(std::nullopt, CatalogIndex::build({})));
}

}  // namespace
}  // namespace vorlane
