/*
 * Tests the diagnostic model: the fixed table of codes with their default severities and message
 * templates, lookup by code, JSON conversion in both directions, and the helpers that turn a
 * catalog entry's line and path into a range and related information. The golden table is compared
 * byte for byte and in order. Adding, renaming or reordering a code, or changing a severity or
 * message, therefore fails here first. The JSON tests cover both the form the server writes and
 * the looser form a client may send back.
 */
#include "features/diagnostics/diagnostic.h"

#include "catalog/catalog_entry.h"
#include "util/uri.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace vorlane {
namespace {

TEST(DiagnosticCodes, TableGolden) {
    using S = DiagnosticSeverity;
    // One golden row per code in table order: the code text, its default severity and its message
    // template, where {} marks a placeholder.
    struct Row {
        const char* code;
        S severity;
        const char* message;
    };
    // Byte-exact expectations: em dashes written as their UTF-8 bytes, the
    // newline-count message begins with a backslash and the letter n.
    const std::vector<Row> expected = {
        {"msg/empty-id", S::Warning,
         "empty string is reserved for the gettext catalog header and never resolves to a translation"},
        {"msg/format-before-call", S::Warning,
         "the string is formatted before _(); pass placeholders through gettext instead"},
        {"msg/fstring-in-call", S::Warning,
         "f-string is interpolated before _(); the catalog never sees this template"},
        {"msg/implicit-concat", S::Hint, "implicit string concatenation \xE2\x80\x94 prefer a single string literal"},
        {"msg/missing-in-locale", S::Information, "msgid '{}' is untranslated in: {}"},
        {"msg/non-constant-id", S::Information,
         "msgid must be a string literal; pybabel extract cannot read this argument"},
        {"msg/unknown-id", S::Warning, "msgid '{}' is in no catalog or template"},
        {"po/accelerator-mismatch", S::Information, "source has 1 accelerator marker (&), translation has {}"},
        {"po/blank", S::Warning, "translation is whitespace-only"},
        {"po/bracket-count", S::Hint, "bracket count differs from the source"},
        {"po/double-space", S::Hint, "translation contains a double space not present in the source"},
        {"po/duplicate-id", S::Error, "duplicate msgid '{}' \xE2\x80\x94 first defined at line {}"},
        {"po/end-punctuation", S::Information, "trailing punctuation differs from the source"},
        {"po/escape-mismatch", S::Warning, "backslash escape sequences differ from the source"},
        {"po/extra-variable", S::Warning, "translation has extra {} placeholder(s) {} not in source"},
        {"po/format-mismatch", S::Warning, "{} placeholder(s) {} missing from translation"},
        {"po/fuzzy", S::Information, "entry is marked fuzzy and needs review"},
        {"po/header-missing", S::Warning, "catalog has no header entry (missing msgid \x22\x22)"},
        {"po/missing-translation", S::Information, "'{}' has no translation"},
        {"po/newline-count", S::Warning, "\x5Cn count: source has {}, translation has {}"},
        {"po/number-mismatch", S::Information, "numeric literals differ between source and translation"},
        {"po/obsolete", S::Hint, "obsolete entry '{}' is absent from the .pot template"},
        {"po/plural-count", S::Warning, "expected {} plural form(s) (nplurals={}), found {}"},
        {"po/repeated-word", S::Hint, "translation repeats a word consecutively"},
        {"po/same-plurals", S::Hint, "all plural forms are identical"},
        {"po/unchanged", S::Hint, "translation is identical to the source string"},
        {"po/url-changed", S::Information, "URL '{}' from source is absent or path-altered in translation"},
        {"po/whitespace-edges", S::Information, "leading or trailing whitespace differs from the source"},
        {"po/xml-tag-mismatch", S::Warning, "XML/HTML tag structure differs from the source"},
        {"proj/inconsistent-translation", S::Information, "conflicting translations for '{}' in locale '{}'"},
        {"proj/missing-locale-file", S::Information, "no '.po' for locale '{}' in domain '{}'"},
        {"proj/unused-id", S::Hint, "msgid '{}' is not referenced in any source file"},
    };
    // The size check runs first so the indexed loop cannot read past either table.
    ASSERT_EQ(DIAGNOSTIC_CODE_TABLE.size(), expected.size());
    // At each index the table row and DIAGNOSTIC_CODES must match the golden row.
    // find_diagnostic_code must return the address of that same table element, so callers can
    // compare pointers.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(DIAGNOSTIC_CODE_TABLE[i].code, expected[i].code);
        EXPECT_EQ(DIAGNOSTIC_CODES[i], expected[i].code);
        EXPECT_EQ(DIAGNOSTIC_CODE_TABLE[i].severity, expected[i].severity) << expected[i].code;
        EXPECT_EQ(DIAGNOSTIC_CODE_TABLE[i].message, expected[i].message) << expected[i].code;
        EXPECT_EQ(find_diagnostic_code(expected[i].code), &DIAGNOSTIC_CODE_TABLE[i]);
    }
    // The code list must be sorted, which puts msg/ before po/ before proj/ and orders codes
    // alphabetically within each family.
    EXPECT_TRUE(std::is_sorted(DIAGNOSTIC_CODES.begin(), DIAGNOSTIC_CODES.end()));
    // Counts codes by family prefix. The three counts, 7 + 22 + 3, add up to the 32 golden rows,
    // so each code falls in exactly one family.
    const auto count_prefix = [](std::string_view prefix) {
        return std::count_if(DIAGNOSTIC_CODES.begin(), DIAGNOSTIC_CODES.end(),
                             [&](std::string_view code) { return code.substr(0, prefix.size()) == prefix; });
    };
    EXPECT_EQ(count_prefix("msg/"), 7);
    EXPECT_EQ(count_prefix("po/"), 22);
    EXPECT_EQ(count_prefix("proj/"), 3);
    // Lookup is exact: the config keyword "all", the empty string, another casing, a bare prefix
    // and a trailing blank all return nullptr.
    for (const char* unknown : {"all", "", "po/Fuzzy", "po/", "msg/unknown-id "}) {
        EXPECT_EQ(find_diagnostic_code(unknown), nullptr) << unknown;
    }
    // Index 17 is po/header-missing, so the no-header message must be that row's own template. The
    // charset, plural-forms and duplicate-related texts are separate constants.
    EXPECT_EQ(kHeaderMissingNoHeaderMessage, DIAGNOSTIC_CODE_TABLE[17].message);
    EXPECT_EQ(kHeaderMissingNoCharsetMessage, "header lacks a Content-Type charset declaration");
    EXPECT_EQ(kHeaderMissingNoPluralFormsMessage,
              "header lacks a Plural-Forms declaration for a catalog with plural entries");
    EXPECT_EQ(kDuplicateIdRelatedMessage, "first defined at line {}");
}

TEST(Diagnostic, ConstructorsAndJson) {
    const ByteRange range{{3, 4}, {3, 9}};
    // make_diagnostic sets source to "vorlane". The dump lists members in key order and writes
    // Information as the number 3.
    const Diagnostic plain =
        make_diagnostic(range, "po/fuzzy", DiagnosticSeverity::Information, "entry is marked fuzzy and needs review");
    EXPECT_EQ(nlohmann::json(plain).dump(),
              R"({"code":"po/fuzzy","message":"entry is marked fuzzy and needs review",)"
              R"("range":{"end":{"character":9,"line":3},"start":{"character":4,"line":3}},)"
              R"("severity":3,"source":"vorlane"})");
    // code_text yields a pointer to the text code, or null when there is none, hence the check
    // before dereferencing.
    EXPECT_EQ(plain.code_text() ? *plain.code_text() : "", "po/fuzzy");

    // Setting related information adds a sixth JSON member, relatedInformation, next to code,
    // message, range, severity and source.
    Diagnostic related = make_formatted_diagnostic(range, "po/duplicate-id", DiagnosticSeverity::Error, "m");
    related.related_information = std::vector<DiagnosticRelatedInformation>{{{"file:///a.po", {{1, 0}, {1, 0}}}, "x"}};
    const nlohmann::json j = related;
    EXPECT_EQ(j.size(), 6u);
    EXPECT_EQ(j["relatedInformation"].dump(),
              R"([{"location":{"range":{"end":{"character":0,"line":1},"start":{"character":0,"line":1}},)"
              R"("uri":"file:///a.po"},"message":"x"}])");
    // Both diagnostics must survive the trip to JSON and back unchanged.
    EXPECT_EQ(j.get<Diagnostic>(), related);
    EXPECT_EQ(nlohmann::json(plain).get<Diagnostic>(), plain);
}

TEST(Diagnostic, JsonFromClient) {
    // A client may send integer codes, no source, no severity, extra members.
    const auto read = [](const char* text) { return nlohmann::json::parse(text).get<Diagnostic>(); };
    const Diagnostic d = read(R"({"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":1}},)"
                              R"("message":"m","code":42,"tags":[1],"data":{"x":1}})");
    // The integer 42 is kept as a numeric code with no text form, and the absent severity and
    // source stay empty. Writing it back therefore emits only code, message and range, and tags
    // and data are dropped.
    EXPECT_EQ(d.code, DiagnosticCode(std::int32_t{42}));
    EXPECT_EQ(d.code_text(), nullptr);
    EXPECT_EQ(d.severity, std::nullopt);
    EXPECT_EQ(d.source, std::nullopt);
    EXPECT_EQ(nlohmann::json(d).dump(),
              R"({"code":42,"message":"m","range":{"end":{"character":1,"line":0},"start":{"character":0,"line":0}}})");

    const char* range = R"("range":{"start":{"line":0,"character":0},"end":{"line":0,"character":1}})";
    // Each of these must throw: no message, no range, severity 5, severity as a string, a
    // fractional code, the code 4294967296 (2^32, beyond 32 bits), and a message that is a number.
    for (const std::string& bad :
         std::vector<std::string>{std::string("{") + range + "}", std::string(R"({"message":"m"})"),
                                  std::string("{") + range + R"(,"message":"m","severity":5})",
                                  std::string("{") + range + R"(,"message":"m","severity":"1"})",
                                  std::string("{") + range + R"(,"message":"m","code":1.5})",
                                  std::string("{") + range + R"(,"message":"m","code":4294967296})",
                                  std::string("{") + range + R"(,"message":7})"}) {
        EXPECT_THROW(nlohmann::json::parse(bad).get<Diagnostic>(), nlohmann::json::exception) << bad;
    }
}

TEST(Diagnostic, EntryLineRange) {
    EXPECT_EQ(entry_line_range(12), (ByteRange{{11, 0}, {11, 0}}));
    EXPECT_EQ(entry_line_range(1), (ByteRange{{0, 0}, {0, 0}}));
    EXPECT_EQ(entry_line_range(0), (ByteRange{{0, 0}, {0, 0}}));
}

TEST(Diagnostic, RelatedInfoForEntry) {
    CatalogEntry entry;
    entry.path = "/p/locales/de/LC_MESSAGES/messages.po";
    entry.line = 12;
    entry.msgstr = {"eins", "zwei"};
    // The related item points at the entry's file as a file URI, uses the same range entry_range
    // gives, and carries the first msgstr form as its message.
    auto info = related_info_for_entry(entry);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->location.uri, "file:///p/locales/de/LC_MESSAGES/messages.po");
    EXPECT_EQ(info->location.range, (ByteRange{{11, 0}, {11, 0}}));
    EXPECT_EQ(entry_range(entry), info->location.range);
    EXPECT_EQ(info->message, "eins");

    entry.line = 0;
    entry.msgstr.clear();
    info = related_info_for_entry(entry);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->location.range, (ByteRange{{0, 0}, {0, 0}}));
    EXPECT_EQ(info->message, "");

    // A catalog loaded by a relative path points at the same file as the
    // rule families' own locations: taken against the current directory.
    entry.path = "relative/messages.po";
    info = related_info_for_entry(entry);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->location.uri, path_to_uri(std::filesystem::current_path() / "relative/messages.po"));

    // An empty path yields no related item at all, not one with an empty URI.
    entry.path = std::filesystem::path();
    EXPECT_EQ(related_info_for_entry(entry), std::nullopt);
}

}  // namespace
}  // namespace vorlane
