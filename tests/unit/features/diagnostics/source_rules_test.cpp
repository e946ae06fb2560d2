/*
 * These tests check what source_diagnostics reports for extracted gettext calls against one fixed
 * CatalogIndex. Helpers build catalog entries with paths derived from locale and domain, and build
 * calls whose range wraps the msgid range. expect_diagnostics compares the results by position:
 * code, severity, range and message, plus a fixed source of "vorlane" and no related information.
 * One test runs each lookup case alone. The other sends mixed calls in a single list, which pins
 * both the order of the output and how extraction issues are reported.
 */
#include "features/diagnostics/source_rules.h"

#include "catalog/catalog_index.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// This builds a range whose start and end are on the same line, at byte columns from and to.
ByteRange on(std::uint32_t line, std::uint32_t from, std::uint32_t to) { return ByteRange{{line, from}, {line, to}}; }

// An empty locale gives a template path, "/p/locales/<domain>.pot". Any other locale gives a
// per-locale path, for example "/p/locales/de/LC_MESSAGES/messages.po". The domain is copied, not
// moved, because the path still needs it after that.
CatalogEntry entry(std::string locale, std::string domain, std::string msgid, std::vector<std::string> msgstr,
                   std::optional<std::string> msgctxt = std::nullopt) {
    CatalogEntry e;
    e.locale = std::move(locale);
    e.domain = domain;
    e.msgid = std::move(msgid);
    e.msgstr = std::move(msgstr);
    e.msgctxt = std::move(msgctxt);
    e.path = e.locale.empty() ? "/p/locales/" + domain + ".pot"
                              : "/p/locales/" + e.locale + "/LC_MESSAGES/" + domain + ".po";
    e.line = 3;
    return e;
}

// Each of fr, de and pt has a header entry with an empty msgid. "Hello" is translated only in pt,
// has an empty form in fr and is absent from de. "Done" is translated in all three locales, and
// "Open" exists only with context "menu". There is also one template-only entry and one entry in
// the "admin" domain.
CatalogIndex sample_index() {
    return CatalogIndex::build({
        entry("fr", "messages", "", {"Content-Type: text/plain; charset=UTF-8\n"}),
        entry("de", "messages", "", {"Content-Type: text/plain; charset=UTF-8\n"}),
        entry("pt", "messages", "", {"Content-Type: text/plain; charset=UTF-8\n"}),
        entry("pt", "messages", "Hello", {"Ol\xC3\xA1"}),
        entry("fr", "messages", "Hello", {""}),
        entry("pt", "messages", "Done", {"Feito"}),
        entry("de", "messages", "Done", {"Fertig"}),
        entry("fr", "messages", "Done", {"Fini"}),
        entry("de", "messages", "Open",
              {"\xC3\x96"
               "ffnen"},
              "menu"),
        entry("fr", "messages", "Open", {"Ouvrir"}, "menu"),
        entry("pt", "messages", "Open", {"Abrir"}, "menu"),
        entry("", "messages", "Only in template", {""}),
        entry("de", "admin", "Other domain", {"Andere"}),
    });
}

// The call range starts at column 0 of the msgid's line and ends one byte past the msgid's end.
// For example, on(1, 2, 9) gives a call range from {1, 0} to {1, 10}.
ExtractedCall literal(std::string msgid, ByteRange msgid_range, std::optional<std::string> msgctxt = std::nullopt) {
    ExtractedCall call;
    call.range = ByteRange{{msgid_range.start.line, 0}, {msgid_range.end.line, msgid_range.end.byte_column + 1}};
    call.msgid = std::move(msgid);
    call.msgid_range = msgid_range;
    call.msgctxt = std::move(msgctxt);
    return call;
}

struct Expected {
    const char* code;
    DiagnosticSeverity severity;
    ByteRange range;
    std::string message;
};

// The size check stops the test before indexing past the end of actual. Diagnostics are compared
// by index, so they must also come in the expected order.
void expect_diagnostics(const std::vector<Diagnostic>& actual, const std::vector<Expected>& expected,
                        const std::string& label) {
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Diagnostic& d = actual[i];
        // This is an ASSERT because the next line dereferences the pointer.
        ASSERT_NE(d.code_text(), nullptr) << label;
        EXPECT_EQ(*d.code_text(), expected[i].code) << label;
        EXPECT_EQ(d.severity, expected[i].severity) << label;
        EXPECT_EQ(d.range, expected[i].range) << label;
        EXPECT_EQ(d.message, expected[i].message) << label;
        EXPECT_EQ(d.source, std::optional<std::string>("vorlane")) << label;
        EXPECT_EQ(d.related_information, std::nullopt) << label;
    }
}

TEST(SourceRules, LookUpOutcomes) {
    const CatalogIndex index = sample_index();
    using S = DiagnosticSeverity;
    struct Case {
        const char* label;
        ExtractedCall call;
        std::vector<Expected> expected;
    };
    const std::vector<Case> cases = {
        // Untranslated (empty form) in fr, absent in de: sorted, joined by ", ".
        {"missing in locales",
         literal("Hello", on(1, 2, 9)),
         {{"msg/missing-in-locale", S::Information, on(1, 2, 9), "msgid 'Hello' is untranslated in: de, fr"}}},
        {"translated everywhere", literal("Done", on(1, 2, 8)), {}},
        {"template only", literal("Only in template", on(1, 2, 20)), {}},
        {"unknown",
         literal("Nowhere", on(4, 6, 15)),
         {{"msg/unknown-id", S::Warning, on(4, 6, 15), "msgid 'Nowhere' is in no catalog or template"}}},
        // The key carries the context: "Open" exists only with context "menu".
        {"context matches", literal("Open", on(0, 11, 17), "menu"), {}},
        {"context missing",
         literal("Open", on(0, 2, 8)),
         {{"msg/unknown-id", S::Warning, on(0, 2, 8), "msgid 'Open' is in no catalog or template"}}},
        {"other context",
         literal("Done", on(0, 11, 17), "verb"),
         {{"msg/unknown-id", S::Warning, on(0, 11, 17), "msgid 'Done' is in no catalog or template"}}},
        // Entries of another domain count for a call of any domain.
        {"other domain, all its locales translated", literal("Other domain", on(2, 2, 16)), {}},
        {"empty id",
         literal("", on(3, 2, 4)),
         {{"msg/empty-id", S::Warning, on(3, 2, 4),
           "empty string is reserved for the gettext catalog header and never resolves to a translation"}}},
        // A placeholder-like msgid is inserted as plain text.
        {"braces in msgid",
         literal("{x} %s", on(0, 2, 10)),
         {{"msg/unknown-id", S::Warning, on(0, 2, 10), "msgid '{x} %s' is in no catalog or template"}}},
    };
    // Each case passes a single call, so its expected list covers only that call's diagnostics.
    for (const Case& test : cases)
        expect_diagnostics(source_diagnostics({test.call}, index), test.expected, test.label);
}

TEST(SourceRules, IssuesConcatenationAndOrder) {
    const CatalogIndex index = sample_index();
    using S = DiagnosticSeverity;

    // An implicitly concatenated unknown msgid gives two diagnostics: the concatenation hint
    // first, then the unknown-id warning.
    ExtractedCall concat = literal("Nowhere", on(0, 2, 14));
    concat.implicit_concat = true;
    // For an empty msgid, only the empty-id warning is expected. The concatenation hint is not
    // reported.
    ExtractedCall empty_concat = literal("", on(1, 2, 7));
    empty_concat.implicit_concat = true;

    // This call has no msgid, only a plural. It should produce just its issue diagnostic, placed
    // at issue_range, with no catalog lookup.
    ExtractedCall fstring;
    fstring.range = on(2, 0, 10);
    fstring.issue = ExtractIssue::FstringInCall;
    fstring.issue_range = on(2, 2, 9);
    fstring.msgid_plural = "p";

    // An issue without its own range sits on the whole call.
    ExtractedCall no_issue_range;
    no_issue_range.range = on(3, 0, 7);
    no_issue_range.issue = ExtractIssue::NonConstantId;

    ExtractedCall formatted;
    formatted.range = on(4, 0, 12);
    formatted.issue = ExtractIssue::FormatBeforeCall;
    formatted.issue_range = on(4, 2, 11);

    // No msgid and no issue: nothing to say.
    ExtractedCall bare;
    bare.range = on(5, 0, 3);

    // A msgid without its range yields nothing either.
    ExtractedCall rangeless;
    rangeless.range = on(6, 0, 3);
    rangeless.msgid = "Nowhere";

    // The diagnostics follow the order of the input calls. Within one call, the hint comes before
    // the lookup warning.
    const auto result =
        source_diagnostics({concat, empty_concat, fstring, no_issue_range, formatted, bare, rangeless}, index);
    expect_diagnostics(
        result,
        {
            {"msg/implicit-concat", S::Hint, on(0, 2, 14),
             "implicit string concatenation \xE2\x80\x94 prefer a single string literal"},
            {"msg/unknown-id", S::Warning, on(0, 2, 14), "msgid 'Nowhere' is in no catalog or template"},
            {"msg/empty-id", S::Warning, on(1, 2, 7),
             "empty string is reserved for the gettext catalog header and never resolves to a translation"},
            {"msg/fstring-in-call", S::Warning, on(2, 2, 9),
             "f-string is interpolated before _(); the catalog never sees this template"},
            {"msg/non-constant-id", S::Information, on(3, 0, 7),
             "msgid must be a string literal; pybabel extract cannot read this argument"},
            {"msg/format-before-call", S::Warning, on(4, 2, 11),
             "the string is formatted before _(); pass placeholders through gettext instead"},
        },
        "mixed calls");

    EXPECT_TRUE(source_diagnostics({}, index).empty());
    // Even with an empty index, an implicitly concatenated call still produces diagnostics.
    EXPECT_FALSE(source_diagnostics({concat}, CatalogIndex{}).empty());
}

}  // namespace
}  // namespace vorlane
