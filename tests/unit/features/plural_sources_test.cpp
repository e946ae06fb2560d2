// The source text of each form of a plural message, seen from every place
// that uses it: the placeholder checks, the text comparisons, the check
// command's fixes and the code actions (single copy, placeholder fix, bulk
// copy). The form the rule chooses for 1 alone (de and fr form 0, ar form 1)
// translates the msgid; every other form msgid_plural, also a form 0 that
// serves plural counts (ja with one form, ru whose form 0 serves 21, 31, ...)
// or 0 alone (ar).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/loader.h"
#include "features/code_action/catalog_fixes.h"
#include "features/code_action/code_actions.h"
#include "features/diagnostics/catalog_rules.h"
#include "test_support/catalog_entries.h"
#include "util/po_edit.h"

namespace vorlane {
namespace {

// Plural-Forms rules: de sends only n = 1 to form 0, fr sends both 0 and 1 to it, and ja uses its
// single form for every n.
constexpr const char* kDe = "nplurals=2; plural=(n != 1);";
constexpr const char* kFr = "nplurals=2; plural=(n > 1);";
constexpr const char* kJa = "nplurals=1; plural=0;";
// Form 0 takes n ending in 1 but not in 11. For n = 21, 21%10 == 1 and 21%100 == 21, so form 0.
// For n = 11 the first test fails, and 11%10 == 1 is below 2, so it falls to form 2.
constexpr const char* kRu =
    "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);";
// The case names call these two rules unusable; under them form 0 keeps the msgid as its source.
constexpr const char* kBrokenJa = "nplurals=1; plural=n %% 1;";
constexpr const char* kBrokenDe = "nplurals=2; plural=n/0;";
// Form 0 takes only 0, form 1 only 1 and form 2 only 2. Form 3 takes 3 to 10, and also 105, since
// 105%100 == 5. 100 gives 0 after %100 and lands in form 5.
constexpr const char* kAr =
    "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;";

std::string catalog(const std::string& plural_forms, const std::string& body) {
    return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Plural-Forms: " + plural_forms +
           "\\n\"\n\n" + body;
}

// A plural message with the given forms (msgstr[0], msgstr[1], ...); a form
// "$" stands for the msgid.
std::string files_message(const std::vector<std::string>& forms, const std::string& msgid = "One file") {
    // msgid_plural is always "%(num)d files", so every form served by it needs the %(num)d count.
    std::string text = "msgid \"" + msgid + "\"\nmsgid_plural \"%(num)d files\"\n";
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // For example, forms {"$", "x"} write msgstr[0] as the msgid and msgstr[1] as x.
        text += "msgstr[" + std::to_string(i) + "] \"" + (forms[i] == "$" ? msgid : forms[i]) + "\"\n";
    }
    return text;
}

std::vector<CatalogEntry> load(const std::string& text) {
    auto entries = load_catalog_text(text, "locales/xx/LC_MESSAGES/messages.po", "xx", "messages");
    // A load failure is reported with its message and leaves an empty list, so the case fails on
    // its expectations instead of reading a missing value.
    EXPECT_TRUE(entries.has_value()) << (entries ? "" : entries.error().message());
    return entries ? *entries : std::vector<CatalogEntry>{};
}

// The placeholder findings of the catalog, as "code: message".
std::vector<std::string> placeholder_findings(const std::string& text) {
    const std::vector<CatalogEntry> entries = load(text);
    std::vector<std::string> out;
    for (const Diagnostic& d : catalog_diagnostics(entry_pointers(entries), "file:///x.po", CatalogIndex())) {
        // A diagnostic without a code becomes an empty string, which matches neither kept code.
        const std::string code = d.code_text() != nullptr ? *d.code_text() : std::string();
        if (code == "po/format-mismatch" || code == "po/extra-variable") out.push_back(code + ": " + d.message);
    }
    return out;
}

TEST(PluralSources, PlaceholderFindingsFollowTheCatalogsRule) {
    const std::string missing = "po/format-mismatch: printf placeholder(s) %(num)d missing from translation";
    const std::string extra = "po/extra-variable: translation has extra printf placeholder(s) %(size)s not in source";
    // In de, form 0 takes the msgid as its source, yet a %(num)d borrowed from msgid_plural is not
    // extra; only a placeholder found in neither text is. fr's form 0 also serves 0 but still
    // takes the msgid, so with msgid "%(num)d file" the count is missing. ja's only form and ru's
    // form 0 take msgid_plural. In ar only form 3 is reported; forms 0 and 2, each serving one
    // count, may leave it out.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"de: form 0 translates the msgid", catalog(kDe, files_message({"Eine Datei", "%(num)d Dateien"})), {}},
        {"de: the plural's count in form 0 is no extra",
         catalog(kDe, files_message({"%(num)d Datei", "%(num)d Dateien"})),
         {}},
        {"de: a placeholder of neither text is",
         catalog(kDe, files_message({"Eine Datei (%(size)s)", "%(num)d Dateien"})),
         {extra}},
        {"fr: form 0 serves 0 and 1 only", catalog(kFr, files_message({"%(num)d fichier", "%(num)d fichiers"})), {}},
        {"fr: form 0 lacks the msgid's count",
         catalog(kFr, files_message({"fichier", "%(num)d fichiers"}, "%(num)d file")),
         {missing}},
        {"ja: the one form translates the plural", catalog(kJa, files_message({"%(num)d 個のファイル"})), {}},
        {"ja: the one form lacks the plural's count", catalog(kJa, files_message({"ファイル"})), {missing}},
        {"ru: form 0 serves 21, 31, ...",
         catalog(kRu, files_message({"%(num)d файл", "%(num)d файла", "%(num)d файлов"})),
         {}},
        {"ru: form 0 without the count",
         catalog(kRu, files_message({"файл", "%(num)d файла", "%(num)d файлов"})),
         {missing}},
        {"unusable rule: the msgid stays form 0's source", catalog(kBrokenJa, files_message({"ファイル"})), {}},
        {"ar: the forms for 0 and 2 may write the plural's count",
         catalog(kAr, files_message({"%(num)d ملفات", "ملف واحد", "%(num)d ملفان", "%(num)d ملفات", "%(num)d ملفًا",
                                     "%(num)d ملف"})),
         {}},
        {"ar: form 3 serves 3 to 10",
         catalog(kAr, files_message({"لا ملفات", "ملف واحد", "ملفان", "ملفات", "%(num)d ملفًا", "%(num)d ملف"})),
         {missing}},
    };
    for (const auto& c : cases) EXPECT_EQ(placeholder_findings(c.text), c.expected) << c.name;
}

// The codes of every finding on the catalog's messages (not the header).
std::vector<std::string> message_codes(const std::string& text) {
    const std::vector<CatalogEntry> entries = load(text);
    std::vector<std::string> out;
    for (const Diagnostic& d : catalog_diagnostics(entry_pointers(entries), "file:///x.po", CatalogIndex())) {
        if (d.range.start.line > 4 && d.code_text() != nullptr) out.push_back(*d.code_text());
    }
    return out;
}

TEST(PluralSources, TextComparisonsOfFormZeroFollowTheCatalogsRule) {
    // The msgid and msgid_plural differ in numbers, brackets, tags and URLs.
    const std::string msgid = "1 <b>seat</b> (one) at https://example.com/one";
    const std::string plural = "{count} <i>seats</i> at https://example.com/many";
    const auto message = [&](const std::vector<std::string>& forms) {
        std::string text = "msgid \"" + msgid + "\"\nmsgid_plural \"" + plural + "\"\n";
        for (std::size_t i = 0; i < forms.size(); ++i) {
            text += "msgstr[" + std::to_string(i) + "] \"" + forms[i] + "\"\n";
        }
        return text;
    };
    const std::string like_msgid = "1 <b>Platz</b> (eins) at https://example.com/one";
    const std::string like_plural = "{count} <i>Pl\u00e4tze</i> at https://example.com/many";
    const std::string like_plural_one = "{count} <i>Platz</i> at https://example.com/many";
    // against_plural adds po/format-mismatch because {count}, present in msgid_plural, is missing
    // from a text modelled on the msgid.
    const std::vector<std::string> against_msgid = {"po/bracket-count", "po/xml-tag-mismatch", "po/url-changed",
                                                    "po/number-mismatch"};
    const std::vector<std::string> against_plural = {"po/format-mismatch", "po/bracket-count", "po/xml-tag-mismatch",
                                                     "po/url-changed", "po/number-mismatch"};
    // When form 0 is empty, form 1 stands in and is compared with msgid_plural under de but with
    // the msgid under the unusable rule. A ja form equal to msgid_plural gives only po/unchanged.
    // ar's form 0, compared with msgid_plural, yields the four differences but no
    // po/format-mismatch.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"ja: the one form matches the plural", catalog(kJa, message({like_plural})), {}},
        {"ja: the one form compared with the plural", catalog(kJa, message({like_msgid})), against_plural},
        {"ru: form 0 matches the plural", catalog(kRu, message({like_plural_one, like_plural, like_plural})), {}},
        {"de: form 0 matches the msgid", catalog(kDe, message({like_msgid, like_plural})), {}},
        {"de: form 0 compared with the msgid", catalog(kDe, message({like_plural_one, like_plural})), against_msgid},
        {"fr: form 0 serves 0 and 1 only", catalog(kFr, message({like_plural_one, like_plural})), against_msgid},
        {"unusable rule: the msgid stays form 0's source", catalog(kBrokenJa, message({like_plural})), against_msgid},
        {"ja: form 0 identical to the plural is unchanged", catalog(kJa, message({plural})), {"po/unchanged"}},
        {"de: form 1 standing in for an empty form 0 is compared with the plural",
         catalog(kDe, message({"", like_plural})),
         {}},
        {"de: form 1 standing in, compared with the plural", catalog(kDe, message({"", like_msgid})), against_plural},
        {"unusable rule: a later form standing in is compared with the msgid",
         catalog(kBrokenDe, message({"", like_plural})), against_msgid},
        {"ar: form 0 serves 0 alone, compared with the plural",
         catalog(kAr, message({like_plural, like_msgid, like_plural, like_plural, like_plural, like_plural})),
         {}},
        {"ar: form 0 unlike the plural (serving one count, it may leave {count} out)",
         catalog(kAr, message({like_msgid, like_msgid, like_plural, like_plural, like_plural, like_plural})),
         {"po/bracket-count", "po/xml-tag-mismatch", "po/url-changed", "po/number-mismatch"}},
    };
    for (const auto& c : cases) EXPECT_EQ(message_codes(c.text), c.expected) << c.name;
}

// The text after the check command's fixes of the findings, each given as
// (msgid, code) and placed on that message's msgid line.
std::string fixed(const std::string& text, const std::vector<std::pair<std::string, std::string>>& findings) {
    const std::vector<CatalogEntry> entries = load(text);
    std::vector<FixRequest> requests;
    for (const auto& [msgid, code] : findings) {
        for (const CatalogEntry& entry : entries) {
            // entry.line is 1-based and a finding sits on the 0-based msgid line; every entry with
            // that msgid gets the request.
            if (entry.msgid == msgid) requests.push_back({entry.line - 1, code});
        }
    }
    // A failed apply returns an empty string, which no expected catalog equals.
    auto result = apply_text_edits(text, compute_fix_edits(text, entries, requests));
    EXPECT_TRUE(result.has_value());
    return result ? *result : std::string();
}

TEST(PluralSources, FixesWriteEachFormsSource) {
    const std::string copy_single = "msgid \"Save\"\nmsgstr \"\"\n";
    // Missing translations fill each form from its own source. In de, form 0 takes the msgid and
    // form 1 takes msgid_plural. ja and ru take msgid_plural for every form. ar takes the msgid
    // for form 1 and msgid_plural for the rest. The unusable ja rule takes the msgid. The ru
    // placeholder case also reports po/plural-count, and the fix writes all three forms where the
    // text had two. A message without a plural copies its msgid.
    const struct {
        const char* name;
        const char* rule;
        std::string body;
        std::vector<std::pair<std::string, std::string>> findings;
        std::string expected_body;
    } cases[] = {
        {"de: missing translation",
         kDe,
         files_message({"", ""}),
         {{"One file", "po/missing-translation"}},
         files_message({"One file", "%(num)d files"})},
        {"ja: missing translation",
         kJa,
         files_message({""}),
         {{"One file", "po/missing-translation"}},
         files_message({"%(num)d files"})},
        {"ru: missing translation, every form from the plural",
         kRu,
         files_message({"", "", ""}),
         {{"One file", "po/missing-translation"}},
         files_message({"%(num)d files", "%(num)d files", "%(num)d files"})},
        {"ja: placeholder fix",
         kJa,
         files_message({"ファイル"}),
         {{"One file", "po/format-mismatch"}},
         files_message({"%(num)d files"})},
        {"ru: placeholder fix with the missing forms completed",
         kRu,
         files_message({"файл", "%(num)d файла"}),
         {{"One file", "po/plural-count"}, {"One file", "po/format-mismatch"}},
         files_message({"%(num)d files", "%(num)d files", "%(num)d files"})},
        {"de: placeholder fix",
         kDe,
         files_message({"%(num)d Datei", "Dateien"}),
         {{"One file", "po/format-mismatch"}},
         files_message({"One file", "%(num)d files"})},
        {"ar: missing translation, form 1 from the msgid",
         kAr,
         files_message({"", "", "", "", "", ""}),
         {{"One file", "po/missing-translation"}},
         files_message({"%(num)d files", "$", "%(num)d files", "%(num)d files", "%(num)d files", "%(num)d files"})},
        {"unusable rule: form 0 gets the msgid",
         kBrokenJa,
         files_message({""}),
         {{"One file", "po/missing-translation"}},
         files_message({"One file"})},
        {"ja: a message without plural copies its msgid",
         kJa,
         copy_single,
         {{"Save", "po/missing-translation"}},
         "msgid \"Save\"\nmsgstr \"Save\"\n"},
    };
    for (const auto& c : cases) {
        // Both sides pass through catalog() with the same rule, so only the bodies can differ.
        EXPECT_EQ(fixed(catalog(c.rule, c.body), c.findings), catalog(c.rule, c.expected_body)) << c.name;
    }
}

// The text after the code action titled `title` for the lines [start, end].
std::optional<std::string> after_action(const std::string& text, std::uint32_t start, std::uint32_t end,
                                        const std::string& title) {
    const std::vector<CatalogEntry> entries = load(text);
    // Each request carries the code po/format-mismatch for lines start to end, and the
    // placeholder-fix title is expected among the actions offered for it.
    const CatalogActionRequest request{start, end, {std::string("po/format-mismatch")}};
    for (const CatalogCodeAction& action : compute_po_code_actions(request, text, entry_pointers(entries))) {
        // Only the first action with exactly this title is applied; if none matches, the result is
        // nullopt.
        if (action.title != title) continue;
        auto result = apply_text_edits(text, action.edits);
        EXPECT_TRUE(result.has_value());
        return result ? std::optional<std::string>(*result) : std::nullopt;
    }
    return std::nullopt;
}

TEST(PluralSources, CodeActionsWriteEachFormsSource) {
    // In copied_forms, "$" marks a form copied from the msgid; every other form is copied from
    // msgid_plural.
    const struct {
        const char* rule;
        std::vector<std::string> empty_forms;
        std::vector<std::string> copied_forms;
    } cases[] = {
        {kDe, {"", ""}, {"$", "%(num)d files"}},
        {kJa, {""}, {"%(num)d files"}},
        {kRu, {"", "", ""}, {"%(num)d files", "%(num)d files", "%(num)d files"}},
        {kAr,
         {"", "", "", "", "", ""},
         {"%(num)d files", "$", "%(num)d files", "%(num)d files", "%(num)d files", "%(num)d files"}},
    };
    for (const auto& c : cases) {
        // Two untranslated plural messages; the header takes lines 0-3, the
        // first message starts at line 5.
        const std::string text =
            catalog(c.rule, files_message(c.empty_forms) + "\n" + files_message(c.empty_forms, "One folder"));
        const std::string both_copied =
            catalog(c.rule, files_message(c.copied_forms) + "\n" + files_message(c.copied_forms, "One folder"));
        const std::string first_copied =
            catalog(c.rule, files_message(c.copied_forms) + "\n" + files_message(c.empty_forms, "One folder"));
        EXPECT_EQ(after_action(text, 5, 5, "Copy msgid to msgstr"), first_copied) << c.rule;
        EXPECT_EQ(after_action(text, 5, 5, "Fix placeholder mismatch: copy msgid to msgstr"), first_copied) << c.rule;
        EXPECT_EQ(after_action(text, 0, 100, "Copy msgid to all empty msgstr (2 entries)"), both_copied) << c.rule;
    }
}

}  // namespace
}  // namespace vorlane
