#include "extract/call_arguments.h"
#include "test_support/extract_printers.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

ByteRange r(std::uint32_t from, std::uint32_t to) { return ByteRange{{0, from}, {0, to}}; }

// Each argument helper gives a range one byte wide starting at from, so an expected r(5, 6) shows
// which argument a field came from.
CallArgument lit(std::string value, std::uint32_t from) { return LiteralArgument{std::move(value), r(from, from + 1)}; }
CallArgument cat(std::string value, std::uint32_t from) {
    return ConcatenationArgument{std::move(value), r(from, from + 1)};
}
// Defaults to NonConstantId; some cases pass another issue to check that the argument's issue is
// carried into the record.
CallArgument var(std::uint32_t from, ExtractIssue issue = ExtractIssue::NonConstantId) {
    return NonConstantArgument{issue, r(from, from + 1)};
}

struct Case {
    const char* name;
    KeywordKind kind;
    std::vector<CallArgument> args;
    ExtractedCall expected;  // range and keyword are filled in by the test
};

TEST(CallArguments, MappingTable) {
    using K = KeywordKind;
    // Starts from a default ExtractedCall and lets the lambda set only the fields that row
    // expects, so every other field must stay at its default.
    const auto call = [](auto fill) {
        ExtractedCall c;
        fill(c);
        return c;
    };
    const std::vector<Case> cases = {
        {"no arguments", K::Dnpgettext, {}, {}},
        {"gettext literal", K::Gettext, {lit("a", 1)}, call([](ExtractedCall& c) {
             c.msgid = "a";
             c.msgid_range = r(1, 2);
         })},
        {"gettext concatenation", K::Gettext, {cat("ab", 1)}, call([](ExtractedCall& c) {
             c.msgid = "ab";
             c.msgid_range = r(1, 2);
             // Set only because the msgid came from a concatenation; the concatenated-context row
             // below leaves it false.
             c.implicit_concat = true;
         })},
        {"gettext non-constant", K::Gettext, {var(3, ExtractIssue::FstringInCall)}, call([](ExtractedCall& c) {
             c.issue = ExtractIssue::FstringInCall;
             c.issue_range = r(3, 4);
         })},
        {"gettext unreadable", K::Gettext, {UnreadableArgument{}}, {}},
        {"extra arguments ignored", K::Gettext, {lit("a", 1), lit("b", 5)}, call([](ExtractedCall& c) {
             c.msgid = "a";
             c.msgid_range = r(1, 2);
         })},
        {"ngettext single literal", K::Ngettext, {lit("a", 1)}, call([](ExtractedCall& c) {
             c.msgid = "a";
             c.msgid_range = r(1, 2);
         })},
        {"ngettext non-constant msgid keeps plural",
         K::Ngettext,
         {var(1), lit("b", 5), var(9)},
         call([](ExtractedCall& c) {
             // A non-constant msgid gives an issue over its own range, yet the literal plural at
             // position 1 is still kept, and the non-constant third argument adds nothing.
             c.issue = ExtractIssue::NonConstantId;
             c.issue_range = r(1, 2);
             c.msgid_plural = "b";
         })},
        {"ngettext concatenated plural", K::Ngettext, {lit("a", 1), cat("bc", 5)}, call([](ExtractedCall& c) {
             c.msgid = "a";
             c.msgid_range = r(1, 2);
             c.msgid_plural = "bc";
         })},
        {"ngettext non-constant plural dropped", K::Ngettext, {lit("a", 1), var(5)}, call([](ExtractedCall& c) {
             c.msgid = "a";
             c.msgid_range = r(1, 2);
         })},
        {"pgettext single literal is the context", K::Pgettext, {lit("ctx", 1)}, call([](ExtractedCall& c) {
             // With a single argument, Pgettext fills only the context, so the record has no msgid
             // and no msgid range.
             c.msgctxt = "ctx";
         })},
        {"pgettext concatenated context", K::Pgettext, {cat("ct", 1), lit("a", 5)}, call([](ExtractedCall& c) {
             c.msgctxt = "ct";
             c.msgid = "a";
             c.msgid_range = r(5, 6);
         })},
        {"pgettext non-constant context", K::Pgettext, {var(1), lit("a", 5)}, call([](ExtractedCall& c) {
             // A non-constant context or domain is dropped without an issue, and the msgid at
             // position 1 is still read.
             c.msgid = "a";
             c.msgid_range = r(5, 6);
         })},
        {"dgettext variable domain", K::Dgettext, {var(1), lit("a", 5)}, call([](ExtractedCall& c) {
             c.msgid = "a";
             c.msgid_range = r(5, 6);
         })},
        {"dgettext only domain", K::Dgettext, {lit("dom", 1)}, call([](ExtractedCall& c) { c.domain = "dom"; })},
        {"dpgettext stops without context", K::Dpgettext, {lit("dom", 1)}, call([](ExtractedCall& c) {
             c.domain = "dom";
         })},
        {"dnpgettext full",
         K::Dnpgettext,
         {lit("d", 1), lit("c", 3), lit("s", 5), lit("p", 7), lit("x", 9)},
         call([](ExtractedCall& c) {
             // Dnpgettext reads domain, context, msgid and plural in that order; the fifth
             // argument "x" is ignored, and r(5, 6) is the third argument's range.
             c.domain = "d";
             c.msgctxt = "c";
             c.msgid = "s";
             c.msgid_range = r(5, 6);
             c.msgid_plural = "p";
         })},
        {"npgettext non-constant msgid",
         K::Npgettext,
         {lit("c", 1), var(3, ExtractIssue::FormatBeforeCall)},
         call([](ExtractedCall& c) {
             c.msgctxt = "c";
             c.issue = ExtractIssue::FormatBeforeCall;
             c.issue_range = r(3, 4);
         })},
    };
    const ByteRange whole{{2, 4}, {3, 1}};
    for (const Case& test : cases) {
        ExtractedCall expected = test.expected;
        expected.range = whole;
        expected.keyword = test.kind;
        // Streaming the row name shows which case failed.
        EXPECT_EQ(map_call_arguments(whole, test.kind, test.args), expected) << test.name;
    }
}

}  // namespace
}  // namespace vorlane
