#include "features/diagnostics/catalog_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "test_support/catalog_entries.h"

#include "catalog/catalog_entry.h"
#include "catalog/catalog_index.h"
#include "catalog/loader.h"

namespace vorlane {
namespace {

using Codes = std::vector<std::string>;

// This is the path every test entry is given, and it is also the file that entries_in_catalog_file
// selects in duplicates_of.
constexpr const char* kPath = "/p/locales/de/LC_MESSAGES/messages.po";
// This is the URI the diagnostics are produced for, and every related location in a duplicate
// finding is expected to carry it.
constexpr const char* kUri = "file:///p/locales/de/LC_MESSAGES/messages.po";
// The baseline header declares a charset and nplurals=2, so header rules stay quiet and
// plural-count checks compare against 2.
constexpr const char* kGoodHeader =
    "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n != 1);\n";

CatalogEntry message(std::string msgid, std::vector<std::string> forms, std::uint32_t line = 10) {
    return make_catalog_entry("de", "messages", std::move(msgid), std::move(forms), kPath, line);
}

// This is the header entry: an empty msgid whose only form is the header text.
CatalogEntry header(std::string text, std::uint32_t line = 1) { return message("", {std::move(text)}, line); }

CatalogEntry plural(std::string msgid, std::string plural_id, std::vector<std::string> forms, std::uint32_t line = 10) {
    CatalogEntry entry = message(std::move(msgid), std::move(forms), line);
    entry.msgid_plural = std::move(plural_id);
    return entry;
}

CatalogEntry obsolete(std::string msgid, std::uint32_t line = 50) {
    CatalogEntry entry = message(std::move(msgid), {""}, line);
    entry.obsolete = true;
    return entry;
}

CatalogEntry fuzzy(CatalogEntry entry) {
    entry.fuzzy = true;
    return entry;
}

// Clearing the locale and moving the entry to a .pot path turns it into a template entry. Such
// entries are expected to need no translation and no Plural-Forms.
CatalogEntry in_template(CatalogEntry entry) {
    entry.locale.clear();
    entry.path = "/p/locales/messages.pot";
    return entry;
}

// The default index holds no templates, so obsolete entries are not reported unless a test passes
// an index of its own.
std::vector<Diagnostic> check(const std::vector<CatalogEntry>& entries, const CatalogIndex& index = CatalogIndex()) {
    return catalog_diagnostics(entry_pointers(entries), kUri, index);
}

Codes codes_of(const std::vector<Diagnostic>& diagnostics) {
    Codes codes;
    // This dereferences code_text, which assumes every finding carries a code.
    for (const auto& d : diagnostics) codes.push_back(*d.code_text());
    return codes;
}

// The key must be "Plural-Forms" with that exact letter case, and "nplurals" must be followed
// directly by "=". Whitespace after the "=" is allowed, including U+00A0. Only the first
// Plural-Forms line is read, so one without nplurals hides a later line. A CRLF line end is
// accepted, as are leading zeros. The value must fit in 64 bits: 18446744073709551615 is the
// largest accepted, and 18446744073709551616 is refused.
TEST(HeaderNplurals, Table) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> nplurals;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"Plural-Forms: nplurals=2; plural=(n != 1);\n", 2},
        {"Plural-Forms: nplurals= 2; plural=(n != 1);", 2},
        {"Plural-Forms: nplurals=\u00A03;", 3},
        {"Plural-Forms: nplurals =2; plural=(n != 1);", std::nullopt},
        {"plural-forms: nplurals=2; plural=(n != 1);", std::nullopt},
        {"Plural-Forms: plural=(n != 1);\nPlural-Forms: nplurals=3;", std::nullopt},
        {"Content-Type: text/plain\r\nPlural-Forms: nplurals=1; plural=0;\r\n", 1},
        {"Plural-Forms: nplurals=x;", std::nullopt},
        {"Plural-Forms: nplurals=18446744073709551615;", 18446744073709551615ull},
        {"Plural-Forms: nplurals=18446744073709551616;", std::nullopt},
        {"Plural-Forms: nplurals=100000000000000000000;", std::nullopt},
        {"Plural-Forms: nplurals=007", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(header_nplurals(c.text), c.nplurals) << c.text;
}

// Every header finding has the code po/header-missing and differs only in its message. The charset
// check ignores letter case and may find "charset=" on any line. A missing charset is reported
// alone, even when Plural-Forms is missing too. The presence check for Plural-Forms ignores letter
// case, unlike the nplurals parser. An obsolete header does not count as a header, obsolete plural
// entries need no Plural-Forms, and a template still needs a charset.
TEST(CatalogDiagnostics, HeaderTable) {
    struct Case {
        const char* name;
        std::vector<CatalogEntry> entries;
        std::vector<std::string> header_messages;
    };
    const std::string no_header = "catalog has no header entry (missing msgid \"\")";
    const std::string no_charset = "header lacks a Content-Type charset declaration";
    const std::string no_plural_forms = "header lacks a Plural-Forms declaration for a catalog with plural entries";
    const std::string charset_only = "Content-Type: text/plain; charset=UTF-8\n";
    const Case cases[] = {
        {"good header", {header(kGoodHeader), plural("a", "as", {"x", "y"})}, {}},
        {"capitals pass", {header("CONTENT-TYPE: text/plain; CHARSET=UTF-8\n")}, {}},
        {"charset on another line", {header("Content-Type: text/plain;\nX-Note: charset=UTF-8\n")}, {}},
        {"no charset", {header("Content-Type: text/plain\n")}, {no_charset}},
        {"no content type", {header("X: y; charset=UTF-8\n")}, {no_charset}},
        {"no charset wins over plural forms",
         {header("Content-Type: text/plain\n"), plural("a", "as", {"x", "y"})},
         {no_charset}},
        {"plural entry without plural forms", {header(charset_only), plural("a", "as", {"x", "y"})}, {no_plural_forms}},
        {"obsolete plural entries do not count",
         {header(charset_only),
          [] {
              // This is an obsolete plural entry, built inline because the helpers do not combine
              // plural with obsolete.
              CatalogEntry e = plural("a", "as", {""});
              e.obsolete = true;
              return e;
          }()},
         {}},
        {"lower-case plural-forms is present",
         {header(charset_only + "plural-forms: nplurals=2;\n"), plural("a", "as", {"x", "y", "z"})},
         {}},
        {"only header is obsolete", {obsolete(""), message("a", {"b"})}, {no_header}},
        {"no header at all", {message("a", {"b"})}, {no_header}},
        // A template as extracted has no Plural-Forms; that is no fault.
        {"template with plural entries",
         {in_template(header(charset_only)), in_template(plural("a", "as", {"", ""}))},
         {}},
        {"template without charset", {in_template(header("Project-Id-Version: x\n"))}, {no_charset}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> messages;
        // Only header findings are kept, so the findings of each case's other entries do not
        // disturb the comparison.
        for (const auto& d : check(c.entries)) {
            if (*d.code_text() == "po/header-missing") messages.push_back(d.message);
        }
        EXPECT_EQ(messages, c.header_messages) << c.name;
    }

    // A missing header is reported at the start of the file as a warning, not at any entry's line.
    const auto missing = check({message("a", {"b"}, 7)});
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(missing[0].range, (ByteRange{{0, 0}, {0, 0}}));
    EXPECT_EQ(missing[0].severity, DiagnosticSeverity::Warning);
    const auto no_charset_found = check({message("a", {"b"}), header("X\n", 4)});
    ASSERT_FALSE(no_charset_found.empty());
    EXPECT_EQ(no_charset_found[0].message, no_charset) << "the header finding comes first";
    EXPECT_EQ(no_charset_found[0].range, (ByteRange{{3, 0}, {3, 0}}));
}

TEST(CatalogDiagnostics, EmptyListGivesNothing) { EXPECT_TRUE(check({}).empty()); }

// Each case runs behind kGoodHeader, so the codes come from the entry alone. A fuzzy entry reports
// po/fuzzy instead of po/missing-translation. An untranslated template entry reports nothing, and
// a plural entry with only some forms empty is not missing. Blank forms are reported once per
// entry. Plural-count needs a msgid_plural and counts empty forms too, while same-plurals fires
// even without a plural id. Three forms that are not all equal give only po/plural-count.
TEST(CatalogDiagnostics, EntryRulesTable) {
    struct Case {
        const char* name;
        CatalogEntry entry;
        Codes codes;
    };
    const Case cases[] = {
        {"translated", message("Hello", {"Hallo"}), {}},
        {"untranslated", message("Hello", {""}), {"po/missing-translation"}},
        {"no forms at all", message("Hello", {}), {"po/missing-translation"}},
        {"untranslated fuzzy", fuzzy(message("Hello", {""})), {"po/fuzzy"}},
        {"translated fuzzy", fuzzy(message("Hello", {"Hallo"})), {"po/fuzzy"}},
        {"untranslated template entry", in_template(message("Hello", {""})), {}},
        {"plural with an empty form", plural("file", "files", {"", "Dateien"}), {}},
        {"blank", message("Hello", {"  "}), {"po/blank", "po/whitespace-edges", "po/double-space"}},
        {"blank plural forms reported once",
         plural("file", "files", {" ", "\u00A0"}),
         {"po/blank", "po/whitespace-edges"}},
        {"plural count", plural("file", "files", {"Datei", "Dateien", "Dateien!"}), {"po/plural-count"}},
        {"plural count counts empty forms", plural("file", "files", {"Datei"}), {"po/plural-count"}},
        {"plural count needs a plural entry", message("a", {"b", "c", "d"}), {}},
        {"same plurals", plural("file", "files", {"Datei", "Datei"}), {"po/same-plurals"}},
        {"same plurals without plural id", message("file", {"Datei", "Datei"}), {"po/same-plurals"}},
        {"not all the same", plural("file", "files", {"a", "a", "b"}), {"po/plural-count"}},
        {"translation checks follow", fuzzy(message("Hello", {"Hello"})), {"po/fuzzy", "po/unchanged"}},
    };
    // The header is placed first in each list. It must be there, or po/header-missing would join
    // every case's codes.
    for (const auto& c : cases) EXPECT_EQ(codes_of(check({header(kGoodHeader), c.entry})), c.codes) << c.name;
}

TEST(CatalogDiagnostics, MessagesAndLines) {
    const auto diagnostics = check({header(kGoodHeader), message("Bye\n'now'", {""}, 0), message("Hi", {""}, 1),
                                    plural("f", "fs", {"a", "b", "c"}, 10)});
    ASSERT_EQ(codes_of(diagnostics), (Codes{"po/missing-translation", "po/missing-translation", "po/plural-count"}));
    EXPECT_EQ(diagnostics[0].message, "'Bye\n'now'' has no translation");
    EXPECT_EQ(diagnostics[0].range, (ByteRange{{0, 0}, {0, 0}}));
    EXPECT_EQ(diagnostics[1].range, (ByteRange{{0, 0}, {0, 0}}));
    EXPECT_EQ(diagnostics[2].range, (ByteRange{{9, 0}, {9, 0}}));
    EXPECT_EQ(diagnostics[2].message, "expected 2 plural form(s) (nplurals=2), found 3");
    EXPECT_EQ(diagnostics[2].severity, DiagnosticSeverity::Warning);
    for (const auto& d : diagnostics) EXPECT_FALSE(d.related_information.has_value());
}

// The unreadable "nplurals =2" leaves nplurals unknown, so the three forms raise no
// po/plural-count. The header still counts as declaring Plural-Forms.
TEST(CatalogDiagnostics, NoPluralCountWithoutNplurals) {
    const std::string header_text = "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals =2;\n";
    EXPECT_EQ(codes_of(check({header(header_text), plural("f", "fs", {"a", "b", "c"})})), Codes{});
}

TEST(CatalogDiagnostics, DuplicatesReferToTheFirstEntry) {
    const auto diagnostics = check({header(kGoodHeader, 3), message("Save", {"A"}, 10), message("Save", {"B"}, 20),
                                    message("Save", {"C"}, 30), header(kGoodHeader, 40)});
    ASSERT_EQ(codes_of(diagnostics), (Codes{"po/duplicate-id", "po/duplicate-id", "po/duplicate-id"}));
    // The related location is the first definition's line, 10, written in 0-based form.
    const ByteRange first_line{{9, 0}, {9, 0}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Diagnostic& d = diagnostics[i];
        EXPECT_EQ(d.message, "duplicate msgid 'Save' \u2014 first defined at line 10");
        EXPECT_EQ(d.severity, DiagnosticSeverity::Error);
        ASSERT_TRUE(d.related_information.has_value());
        ASSERT_EQ(d.related_information->size(), 1u);
        EXPECT_EQ(d.related_information->front().location, (ByteLocation{kUri, first_line}));
        EXPECT_EQ(d.related_information->front().message, "first defined at line 10");
    }
    EXPECT_EQ(diagnostics[0].range, (ByteRange{{19, 0}, {19, 0}}));
    EXPECT_EQ(diagnostics[1].range, (ByteRange{{29, 0}, {29, 0}}));
    EXPECT_EQ(diagnostics[2].message, "duplicate msgid '' \u2014 first defined at line 3");
    EXPECT_EQ(diagnostics[2].range, (ByteRange{{39, 0}, {39, 0}}));
}

// A context makes a separate key, and an empty context differs from an absent one. Obsolete
// entries are never reported and never become the first definition, so the live "Save" at 10 is
// not a duplicate of the obsolete one at 5.
TEST(CatalogDiagnostics, DuplicateKeysTable) {
    CatalogEntry with_context = message("Open", {"Öffnen"}, 12);
    with_context.msgctxt = "menu";
    CatalogEntry empty_context = message("Open", {"Öffnen"}, 14);
    empty_context.msgctxt = "";
    struct Case {
        const char* name;
        std::vector<CatalogEntry> entries;
        Codes codes;
    };
    const Case cases[] = {
        {"context makes another key", {header(kGoodHeader), message("Open", {"Öffnen"}), with_context}, {}},
        {"empty and absent context differ", {header(kGoodHeader), message("Open", {"Öffnen"}), empty_context}, {}},
        {"obsolete repeat is neither reported nor recorded",
         {header(kGoodHeader), obsolete("Save", 5), message("Save", {"A"}, 10), obsolete("Save", 60)},
         {}},
    };
    for (const auto& c : cases) EXPECT_EQ(codes_of(check(c.entries)), c.codes) << c.name;
}

// Lines and "first defined" lines of the po/duplicate-id findings of a
// catalog text, as the loader and the index hand its entries to the rule.
std::vector<std::pair<std::uint32_t, std::string>> duplicates_of(const std::string& text) {
    // Loads the text the same way a real catalog file is loaded, builds the index, and checks only
    // the entries that the index gives for kPath.
    auto loaded = load_catalog_text(text, kPath, "de", "messages");
    EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
    if (!loaded) return {};
    const CatalogIndex index = CatalogIndex::build(std::move(*loaded));
    std::vector<std::pair<std::uint32_t, std::string>> found;
    for (const auto& d : catalog_diagnostics(entries_in_catalog_file(index, kPath), kUri, index)) {
        if (*d.code_text() != "po/duplicate-id") continue;
        // A duplicate finding must carry exactly one related item. Findings without it are skipped
        // after the failure, so the checks below them cannot dereference a missing item.
        EXPECT_TRUE(d.related_information.has_value() && d.related_information->size() == 1u) << d.message;
        if (!d.related_information || d.related_information->size() != 1u) continue;
        const DiagnosticRelatedInformation& related = d.related_information->front();
        EXPECT_EQ(related.location.uri, kUri);
        // The related item points at the first definition and says its line.
        EXPECT_EQ(related.message, "first defined at line " + std::to_string(related.location.range.start.line + 1));
        // A finding whose related range equals its own range would point at the entry itself.
        EXPECT_NE(related.location.range, d.range) << "an entry reported as a duplicate of itself";
        // Ranges are 0-based, so one is added to compare against the 1-based lines written in the
        // cases.
        found.emplace_back(d.range.start.line + 1, d.message);
    }
    // Sorting makes the result independent of the order in which the rule emits its findings.
    std::sort(found.begin(), found.end());
    return found;
}

// As msgfmt -c sees them: every later definition of a (context, msgid) is a
// duplicate of the first, whatever its plural id.
TEST(CatalogDiagnostics, DuplicatesThroughLoaderAndIndex) {
    using Found = std::vector<std::pair<std::uint32_t, std::string>>;
    const std::string header =
        "msgid \"\"\n"
        "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
        "\n";  // lines 1 to 4
    const std::string save = "duplicate msgid 'Save' \u2014 first defined at line 5";
    const std::string file = "duplicate msgid '%d file' \u2014 first defined at line 5";
    struct Case {
        const char* name;
        std::string body;  // from line 5
        Found found;
    };
    const Case cases[] = {
        {"four times",
         "msgid \"Save\"\nmsgstr \"A\"\n\nmsgid \"Open\"\nmsgstr \"B\"\n\nmsgid \"Save\"\nmsgstr \"C\"\n\n"
         "msgid \"Save\"\nmsgstr \"D\"\n\nmsgid \"Save\"\nmsgstr \"E\"\n",
         {{11, save}, {14, save}, {17, save}}},
        {"two plural ids",
         "msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"a\"\nmsgstr[1] \"b\"\n\n"
         "msgid \"%d file\"\nmsgid_plural \"%d many files\"\nmsgstr[0] \"c\"\nmsgstr[1] \"d\"\n",
         {{10, file}}},
        {"three with plural: two plural ids and a singular",
         "msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"a\"\nmsgstr[1] \"b\"\n\n"
         "msgid \"%d file\"\nmsgstr \"c\"\n\n"
         "msgid \"%d file\"\nmsgid_plural \"%d many files\"\nmsgstr[0] \"d\"\nmsgstr[1] \"e\"\n",
         {{10, file}, {13, file}}},
        {"one plural id written twice around another",
         "msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"a\"\nmsgstr[1] \"b\"\n\n"
         "msgid \"%d file\"\nmsgid_plural \"%d many files\"\nmsgstr[0] \"c\"\nmsgstr[1] \"d\"\n\n"
         "msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"e\"\nmsgstr[1] \"f\"\n",
         {{10, file}, {15, file}}},
        {"contexts make other keys",
         "msgid \"Save\"\nmsgstr \"A\"\n\nmsgctxt \"menu\"\nmsgid \"Save\"\nmsgstr \"B\"\n\n"
         "msgctxt \"menu\"\nmsgid \"Save\"\nmsgstr \"C\"\n",
         {{13, "duplicate msgid 'Save' \u2014 first defined at line 9"}}},
        {"an obsolete repeat is none", "msgid \"Save\"\nmsgstr \"A\"\n\n#~ msgid \"Save\"\n#~ msgstr \"B\"\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(duplicates_of(header + c.body), c.found) << c.name;
}

TEST(CatalogDiagnostics, AnEntryIsNoDuplicateOfItself) {
    // The same occurrence handed in twice (as an older loader did for two
    // plural ids) is reported once, at the later line only.
    const auto diagnostics =
        check({header(kGoodHeader, 1), plural("f", "fs", {"a", "b"}, 19), plural("f", "fs", {"a", "b"}, 25),
               plural("f", "gs", {"a", "b"}, 19), plural("f", "gs", {"a", "b"}, 25)});
    // Only duplicate findings are collected. The plural entries here match the header's nplurals,
    // so no other rule is expected to fire.
    std::vector<ByteRange> ranges;
    for (const auto& d : diagnostics) {
        if (*d.code_text() == "po/duplicate-id") ranges.push_back(d.range);
    }
    EXPECT_EQ(ranges, (std::vector<ByteRange>{{{24, 0}, {24, 0}}, {{24, 0}, {24, 0}}}));
}

TEST(CatalogDiagnostics, ObsoleteEntriesAgainstTemplates) {
    const std::vector<CatalogEntry> file = {header(kGoodHeader), message("Live", {"Lebendig"}, 5), obsolete("Gone", 20),
                                            obsolete("Kept", 30)};

    // Without any template in the project obsolete entries are not reported.
    EXPECT_EQ(codes_of(check(file, CatalogIndex::build(file))), Codes{});

    // With templates, only keys no template of any domain holds.
    std::vector<CatalogEntry> project = file;
    // The template holding "Kept" belongs to a different domain, "admin", to show that a template
    // of any domain keeps an obsolete entry from being reported.
    CatalogEntry kept = in_template(message("Kept", {""}, 3));
    kept.domain = "admin";
    kept.path = "/p/locales/admin.pot";
    project.push_back(kept);
    project.push_back(in_template(message("Live", {""}, 4)));
    // Only this file's entries are checked, but the index spans the whole project, so the
    // templates are visible to the rule. Only "Gone" is expected, as a hint at {19, 0}.
    const auto diagnostics = check(file, CatalogIndex::build(project));
    ASSERT_EQ(codes_of(diagnostics), Codes{"po/obsolete"});
    EXPECT_EQ(diagnostics[0].message, "obsolete entry 'Gone' is absent from the .pot template");
    EXPECT_EQ(diagnostics[0].range, (ByteRange{{19, 0}, {19, 0}}));
    EXPECT_EQ(diagnostics[0].severity, DiagnosticSeverity::Hint);
}

}  // namespace
}  // namespace vorlane
