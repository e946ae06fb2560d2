/*
 * Tests project_diagnostics, which looks at a project's loaded catalogs together with the calls
 * extracted from source and reports findings per document URI. It reports a locale with no .po for
 * some domain, a msgid translated differently in catalogs of one locale, and a msgid no call
 * references. Most tests load a fixture project through discover_catalogs and load_catalogs, build
 * a CatalogIndex, and compare a text summary of the result map. Hand-built entries cover narrower
 * cases. The tests also require the result to be independent of load order and to use absolute
 * file URIs even for relative catalog paths.
 */
#include "features/diagnostics/project_rules.h"

#include <gtest/gtest.h>

#include "test_support/catalog_entries.h"

#include <algorithm>
#include <random>

#include "catalog/catalog_index.h"
#include "catalog/discovery.h"
#include "catalog/loader.h"
#include "util/uri.h"

namespace vorlane {
namespace {

using Lines = std::vector<std::string>;

// Two domains (messages, admin) and two locales (de, fr); admin has no fr
// catalog. See the catalogs for the translations.
const std::filesystem::path kProject = std::filesystem::path(VORLANE_FIXTURES) / "diagnostics" / "project";

// Loads each catalog of the fixture, templates included; template entries have an empty locale,
// which some tests filter out.
std::vector<CatalogEntry> load_project_entries() { return load_catalogs(discover_catalogs({kProject / "locales"})); }

// Builds an extracted call. A call with std::nullopt as msgid is what
// OneDynamicCallTurnsUnusedIdOff adds to switch unused-id findings off.
ExtractedCall call(std::optional<std::string> msgid, std::optional<std::string> msgctxt = std::nullopt) {
    ExtractedCall c;
    c.msgid = std::move(msgid);
    c.msgctxt = std::move(msgctxt);
    return c;
}

// Save and Delete count as referenced. The call for Open carries the context "menu", yet the
// expected summary still reports Open unused.
const std::vector<ExtractedCall> kCalls = {call("Save"), call("Open", "menu"), call("Delete")};

// One line per diagnostic, "document:line code message", and one per related
// item, "  -> document:line message"; documents relative to the project.
Lines summary(const std::map<std::string, std::vector<Diagnostic>>& findings) {
    // URIs under the locales directory lose that prefix so expected lines stay short. Other URIs,
    // as in the hand-built cases, are kept whole.
    const std::string root = *path_to_uri(kProject / "locales") + "/";
    auto relative = [&](const std::string& uri) { return uri.starts_with(root) ? uri.substr(root.size()) : uri; };
    Lines lines;
    for (const auto& [uri, diagnostics] : findings) {
        for (const auto& d : diagnostics) {
            // Project findings mark a whole entry line, so each range must be empty and start at
            // column 0.
            EXPECT_EQ(d.range.start, d.range.end);
            EXPECT_EQ(d.range.start.byte_column, 0u);
            // Dereferencing code_text relies on each project finding having a text code.
            lines.push_back(relative(uri) + ":" + std::to_string(d.range.start.line) + " " + *d.code_text() + " " +
                            d.message);
            if (!d.related_information) continue;
            for (const auto& related : *d.related_information) {
                lines.push_back("  -> " + relative(related.location.uri) + ":" +
                                std::to_string(related.location.range.start.line) + " " + related.message);
            }
        }
    }
    return lines;
}

TEST(ProjectDiagnostics, TwoDomainsTwoLocales) {
    const CatalogIndex index = CatalogIndex::build(load_project_entries());
    const Lines expected = {
        "admin.pot:0 proj/missing-locale-file no '.po' for locale 'fr' in domain 'admin'",
        // Save differs between the two domains in de; the fuzzy Open of admin
        // does not conflict with messages' Open.
        "de/LC_MESSAGES/admin.po:5 proj/inconsistent-translation conflicting translations for 'Save' in locale 'de'",
        "  -> de/LC_MESSAGES/admin.po:5 Ablegen",
        "  -> de/LC_MESSAGES/messages.po:5 Speichern",
        "de/LC_MESSAGES/admin.po:12 proj/unused-id msgid 'Open' is not referenced in any source file",
        "de/LC_MESSAGES/messages.po:5 proj/inconsistent-translation conflicting translations for 'Save' in locale 'de'",
        "  -> de/LC_MESSAGES/admin.po:5 Ablegen",
        "  -> de/LC_MESSAGES/messages.po:5 Speichern",
        "de/LC_MESSAGES/messages.po:12 proj/unused-id msgid 'Open' is not referenced in any source file",
        "de/LC_MESSAGES/messages.po:15 proj/unused-id msgid 'Unused' is not referenced in any source file",
        "fr/LC_MESSAGES/messages.po:12 proj/unused-id msgid 'Open' is not referenced in any source file",
        "fr/LC_MESSAGES/messages.po:15 proj/unused-id msgid 'Unused' is not referenced in any source file",
        // The obsolete "Retired" of the template is not reported.
        "messages.pot:12 proj/unused-id msgid 'Open' is not referenced in any source file",
        "messages.pot:15 proj/unused-id msgid 'Unused' is not referenced in any source file",
    };
    EXPECT_EQ(summary(project_diagnostics(index, kCalls)), expected);

    // Only proj/unused-id findings are Hints and the others are Information. Each finding has
    // source "vorlane", and only conflicts carry related items.
    for (const auto& [uri, diagnostics] : project_diagnostics(index, kCalls)) {
        for (const auto& d : diagnostics) {
            const bool unused = *d.code_text() == "proj/unused-id";
            EXPECT_EQ(d.severity, unused ? DiagnosticSeverity::Hint : DiagnosticSeverity::Information);
            EXPECT_EQ(d.source, "vorlane");
            if (*d.code_text() != "proj/inconsistent-translation") {
                EXPECT_FALSE(d.related_information.has_value());
            }
        }
    }
}

TEST(ProjectDiagnostics, OneDynamicCallTurnsUnusedIdOff) {
    std::vector<ExtractedCall> calls = kCalls;
    // A single call without a msgid suppresses each unused-id finding. That leaves one
    // missing-locale line plus two conflicts with two related lines each: 1 + 3 + 3 = 7.
    calls.push_back(call(std::nullopt));
    const Lines lines = summary(project_diagnostics(CatalogIndex::build(load_project_entries()), calls));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("proj/unused-id") != std::string::npos; }),
              0);
    EXPECT_EQ(lines.size(), 7u);  // the missing locale and the two conflicts with their related items
}

TEST(ProjectDiagnostics, NoCallsReferenceNothing) {
    // With no calls, Save and Delete in admin.pot become unused. Save, present in both templates,
    // is reported only on admin.pot, whose path sorts before messages.pot.
    const Lines lines = summary(project_diagnostics(CatalogIndex::build(load_project_entries()), {}));
    const Lines unused_in_admin_template = {
        "admin.pot:5 proj/unused-id msgid 'Save' is not referenced in any source file",
        "admin.pot:8 proj/unused-id msgid 'Delete' is not referenced in any source file",
    };
    for (const auto& line : unused_in_admin_template)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end());
    // Save is in both templates: reported once, in the template whose path sorts first.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("messages.pot:5 "); }),
              0);
}

TEST(ProjectDiagnostics, MissingLocaleWithoutTemplateGoesToTheLeastCatalog) {
    std::vector<CatalogEntry> entries = load_project_entries();
    std::erase_if(entries, [](const CatalogEntry& entry) { return entry.locale.empty(); });
    const Lines lines = summary(project_diagnostics(CatalogIndex::build(std::move(entries)), kCalls));
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "de/LC_MESSAGES/admin.po:0 proj/missing-locale-file no '.po' for locale 'fr' in domain 'admin'"),
        lines.end());
}

// Wraps the shared make_catalog_entry helper so hand-built cases read as one call per entry.
CatalogEntry entry(std::string locale, std::string domain, std::string msgid, std::vector<std::string> forms,
                   std::filesystem::path path, std::uint32_t line) {
    return make_catalog_entry(std::move(locale), std::move(domain), std::move(msgid), std::move(forms), std::move(path),
                              line);
}

TEST(ProjectDiagnostics, ResultDoesNotDependOnLoadOrder) {
    const std::vector<CatalogEntry> with_templates = load_project_entries();
    // Without templates, and with a third locale that both domains lack, the
    // missing-locale findings land on a catalog chosen among several.
    std::vector<CatalogEntry> without_templates = with_templates;
    // The extra domain adds locale it, which messages and admin both lack, so each of those
    // missing-locale findings must pick one catalog among several.
    std::erase_if(without_templates, [](const CatalogEntry& e) { return e.locale.empty(); });
    without_templates.push_back(
        entry("it", "extra", "Ciao", {"Ciao"}, kProject / "locales/it/LC_MESSAGES/extra.po", 6));

    for (const auto& entries : {with_templates, without_templates}) {
        const auto reference = project_diagnostics(CatalogIndex::build(entries), kCalls);
        // Eight fixed seeds shuffle the entries, and each shuffled build must equal the unshuffled
        // reference, for both entry sets.
        for (unsigned seed = 1; seed <= 8; ++seed) {
            std::vector<CatalogEntry> permuted = entries;
            std::shuffle(permuted.begin(), permuted.end(), std::mt19937(seed));
            EXPECT_EQ(project_diagnostics(CatalogIndex::build(std::move(permuted)), kCalls), reference) << seed;
        }
    }
    const Lines lines = summary(project_diagnostics(CatalogIndex::build(without_templates), kCalls));
    // Without templates, the missing it catalog of messages is reported on
    // de/LC_MESSAGES/messages.po, the catalog of that domain whose path sorts first.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "de/LC_MESSAGES/messages.po:0 proj/missing-locale-file no '.po' for locale 'it' in domain "
                        "'messages'"),
              lines.end());
}

TEST(ProjectDiagnostics, ConflictsCompareWholeFormLists) {
    struct Case {
        const char* name;
        std::vector<std::string> first, second;
        bool conflict;
    };
    // Conflicts compare the whole list of forms, so a different second form or an extra form
    // conflicts. An empty translation counts as untranslated and never conflicts.
    const Case cases[] = {
        {"same single form", {"A"}, {"A"}, false},
        {"different form 1", {"A", "B"}, {"A", "C"}, true},
        {"different number of forms", {"A", "B"}, {"A", "B", "B"}, true},
        {"untranslated one does not count", {"A"}, {""}, false},
    };
    for (const auto& c : cases) {
        std::vector<CatalogEntry> entries = {entry("de", "a", "Key", c.first, "/p/de/LC_MESSAGES/a.po", 3),
                                             entry("de", "b", "Key", c.second, "/p/de/LC_MESSAGES/b.po", 4),
                                             entry("fr", "a", "Key", {"Z"}, "/p/fr/LC_MESSAGES/a.po", 3)};
        const auto findings = project_diagnostics(CatalogIndex::build(std::move(entries)), {call("Key")});
        std::size_t conflicts = 0;
        for (const auto& [uri, diagnostics] : findings) conflicts += diagnostics.size();
        // domain b lacks fr: one missing-locale finding besides any conflict
        EXPECT_EQ(conflicts, c.conflict ? 3u : 1u) << c.name;
    }
}

TEST(ProjectDiagnostics, ObsoleteEntriesDoNotCount) {
    std::vector<CatalogEntry> entries = {entry("de", "messages", "Key", {"A"}, "/p/de/LC_MESSAGES/messages.po", 3),
                                         entry("fr", "messages", "Key", {""}, "/p/fr/LC_MESSAGES/messages.po", 3)};
    entries[1].obsolete = true;
    const auto findings = project_diagnostics(CatalogIndex::build(std::move(entries)), {});
    // fr has only an obsolete entry: it is missing, and the entry is not unused.
    const Lines expected = {
        "file:///p/de/LC_MESSAGES/messages.po:0 proj/missing-locale-file no '.po' for locale 'fr' in domain 'messages'",
        "file:///p/de/LC_MESSAGES/messages.po:2 proj/unused-id msgid 'Key' is not referenced in any source file",
    };
    Lines lines = summary(findings);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expected);
}

TEST(ProjectDiagnostics, RelativeCatalogPathsGetAbsoluteUris) {
    std::vector<CatalogEntry> entries = {entry("de", "m", "Key", {"A"}, "rel/de/LC_MESSAGES/m.po", 2),
                                         entry("de", "n", "Key", {"B"}, "rel/de/LC_MESSAGES/n.po", 2)};
    // The two de catalogs disagree on Key, so each gets one conflict, and both URIs are the
    // current directory joined with the relative path.
    const auto findings = project_diagnostics(CatalogIndex::build(std::move(entries)), {call("Key")});
    const std::string base = *path_to_uri(std::filesystem::current_path() / "rel/de/LC_MESSAGES");
    ASSERT_EQ(findings.size(), 2u);
    // The m.po finding lists two related items, and the second names n.po by its absolute URI.
    const auto& diagnostics = findings.at(base + "/m.po");
    ASSERT_EQ(diagnostics.size(), 1u);
    ASSERT_TRUE(diagnostics[0].related_information.has_value());
    ASSERT_EQ(diagnostics[0].related_information->size(), 2u);
    EXPECT_EQ((*diagnostics[0].related_information)[1].location.uri, base + "/n.po");
    EXPECT_TRUE(findings.contains(base + "/n.po"));
}

TEST(ProjectDiagnostics, SingleLocaleSingleDomainMissesNothing) {
    // With one locale and one domain nothing can be missing or inconsistent, and the call to Key
    // references the only msgid, so the result map is empty.
    std::vector<CatalogEntry> entries = {entry("de", "m", "Key", {"A"}, "/p/de/LC_MESSAGES/m.po", 2)};
    EXPECT_TRUE(project_diagnostics(CatalogIndex::build(std::move(entries)), {call("Key")}).empty());
}

}  // namespace
}  // namespace vorlane
