/*
 * Runs check_translation on entries built by entry_of and compares the diagnostics it returns, in
 * order, either as bare codes or as "code: message" strings. The cases sit in tables, and each row
 * carries a name for the failure output. A PluralSources parsed from a Plural-Forms header decides
 * which plural forms serve a single count, and so which English text each form is held to. An
 * empty PluralSources stands for a catalog without a usable rule. Further tables cover where
 * diagnostics are placed, their severities, invalid UTF-8, parse_grouped_number and the
 * END_PUNCTUATION set.
 */
#include "features/diagnostics/translation_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "catalog/catalog_entry.h"
#include "util/utf8.h"

namespace vorlane {
namespace {

using Codes = std::vector<std::string>;

CatalogEntry entry_of(std::string msgid, std::optional<std::string> plural, std::vector<std::string> forms,
                      std::uint32_t line = 10) {
    CatalogEntry entry;
    entry.locale = "de";
    entry.domain = "messages";
    entry.msgid = std::move(msgid);
    entry.msgid_plural = std::move(plural);
    entry.msgstr = std::move(forms);
    entry.path = "/p/locales/de/LC_MESSAGES/messages.po";
    entry.line = line;
    return entry;
}

// Keeps the codes in the order check_translation returned them, so the case tables pin both which
// checks fire and their order. It dereferences code_text() without checking it, so every
// diagnostic compared here must carry a code.
Codes codes_of(const std::vector<Diagnostic>& diagnostics) {
    Codes codes;
    for (const auto& d : diagnostics) codes.push_back(*d.code_text());
    return codes;
}

// A run of 400 digits lies far beyond the largest double, so parse_grouped_number turns it into
// infinity. The cases built on these runs show that two infinite runs are still told apart when
// their digits differ, and that equal runs raise no number finding.
const std::string k400Ones(400, '1');
const std::string k400Twos(400, '2');

// Runs with no plural rule. Form 0 of a plural entry is held to the msgid's placeholders and form
// 1 to msgid_plural's. A brace placeholder the source repeats must be repeated. "Unchanged" fires
// only when the text holds a lower-case letter, and non-ASCII letters such as "ü" count. A
// trailing blank may become a no-break space, but whitespace added at an edge where the source has
// none is reported.
TEST(CheckTranslation, CodesPerCase) {
    struct Case {
        const char* name;
        CatalogEntry entry;
        Codes codes;
    };
    // End punctuation is judged with edge whitespace set aside, so "Done. " against "Fertig."
    // yields only the whitespace finding. A different end mark, such as the ideographic full stop
    // for ".", counts as lost, while one added by the translation does not. Double spaces and
    // repeated words are reported only when the source lacks them. "\n" written with a backslash
    // is no escape. Brackets are counted regardless of kind. A URL with a path may change its host
    // but not its path, while a URL without a path must match whole. Numbers are compared by value
    // and in any order.
    const Case cases[] = {
        {"plural placeholders kept", entry_of("%d file", "%d files", {"%d Datei", "%d Dateien"}), {}},
        {"plural form 0 lacks placeholder",
         entry_of("%d file", "%d files", {"Datei", "%d Dateien"}),
         {"po/format-mismatch"}},
        {"form 1 checked against the plural id", entry_of("one file", "{n} files", {"eine Datei", "{n} Dateien"}), {}},
        {"form 1 without the plural's placeholder",
         entry_of("one file", "{n} files", {"eine Datei", "Dateien"}),
         {"po/format-mismatch"}},
        {"repeated brace placeholder", entry_of("{name} and {name}", std::nullopt, {"{name}"}), {"po/format-mismatch"}},
        {"%d against %s",
         entry_of("%d items", std::nullopt, {"%s Elemente"}),
         {"po/format-mismatch", "po/extra-variable"}},
        {"both styles, both directions",
         entry_of("%s {a}", std::nullopt, {"%d {b}"}),
         {"po/format-mismatch", "po/extra-variable", "po/format-mismatch", "po/extra-variable"}},
        {"unchanged", entry_of("Hello", std::nullopt, {"Hello"}), {"po/unchanged"}},
        {"unchanged without lower case", entry_of("OK", std::nullopt, {"OK"}), {}},
        {"unchanged non-ASCII lower case", entry_of("ÄÖü", std::nullopt, {"ÄÖü"}), {"po/unchanged"}},
        {"newline count", entry_of("a\nb", std::nullopt, {"ab"}), {"po/newline-count"}},
        {"leading blank lost", entry_of(" Hello", std::nullopt, {"Hallo"}), {"po/whitespace-edges"}},
        {"blank against no-break space", entry_of("Hello ", std::nullopt, {"Hallo\u00A0"}), {}},
        {"no-break space added at an edge", entry_of("Hello", std::nullopt, {"\u00A0Hallo"}), {"po/whitespace-edges"}},
        {"all whitespace counts both ways", entry_of("x", std::nullopt, {"\u3000"}), {"po/whitespace-edges"}},
        {"full stop lost", entry_of("Done.", std::nullopt, {"Fertig"}), {"po/end-punctuation"}},
        {"full stop added", entry_of("Done", std::nullopt, {"Fertig."}), {}},
        {"full stop against ideographic full stop",
         entry_of("Done.", std::nullopt, {"Fertig。"}),
         {"po/end-punctuation"}},
        {"ideographic full stop against full stop",
         entry_of("完了。", std::nullopt, {"Done."}),
         {"po/end-punctuation"}},
        {"trailing whitespace before the full stop check",
         entry_of("Done. ", std::nullopt, {"Fertig."}),
         {"po/whitespace-edges"}},
        {"fullwidth full stop is no sentence end", entry_of("Done\uFF0E", std::nullopt, {"Fertig"}), {}},
        {"fullwidth question mark", entry_of("Why\uFF1F", std::nullopt, {"Warum?"}), {"po/end-punctuation"}},
        {"double space", entry_of("a b", std::nullopt, {"c  d"}), {"po/double-space"}},
        {"double space in both", entry_of("a  b", std::nullopt, {"c  d"}), {}},
        {"repeated word", entry_of("the end", std::nullopt, {"das das Ende"}), {"po/repeated-word"}},
        {"repeated word in both", entry_of("a a", std::nullopt, {"b b"}), {}},
        {"escape lost", entry_of("a\\tb", std::nullopt, {"ab"}), {"po/escape-mismatch"}},
        {"backslash n is no escape", entry_of("a\\nb", std::nullopt, {"ab"}), {}},
        {"bracket count", entry_of("(a)", std::nullopt, {"a"}), {"po/bracket-count"}},
        {"brackets of other kinds", entry_of("(a)", std::nullopt, {"[a]"}), {"po/bracket-count"}},
        {"accelerator lost", entry_of("Save &As", std::nullopt, {"Speichern unter"}), {"po/accelerator-mismatch"}},
        {"accelerator doubled", entry_of("Save &As", std::nullopt, {"&Speichern &unter"}), {"po/accelerator-mismatch"}},
        {"&& is never an accelerator", entry_of("Save && Quit", std::nullopt, {"Speichern und Beenden"}), {}},
        {"tags differ", entry_of("<b>x</b>", std::nullopt, {"<i>x</i>"}), {"po/xml-tag-mismatch"}},
        {"tag case ignored", entry_of("<b>x</b>", std::nullopt, {"<B>x</B>"}), {}},
        {"url on another host, same path",
         entry_of("See https://a.io/docs/x", std::nullopt, {"Siehe https://b.de/docs/x"}),
         {}},
        {"url path altered",
         entry_of("See https://a.io/docs/x", std::nullopt, {"Siehe https://a.io/de/docs/x"}),
         {"po/url-changed"}},
        {"url without path, verbatim", entry_of("See https://a.io.", std::nullopt, {"Siehe https://a.io."}), {}},
        {"url without path, other host",
         entry_of("See https://a.io", std::nullopt, {"Siehe https://b.io"}),
         {"po/url-changed"}},
        {"url twice in the source, both lost",
         entry_of("https://a.io/x or https://a.io/x", std::nullopt, {"https://a.io/y oder https://a.io/y"}),
         {"po/url-changed", "po/url-changed"}},
        {"number lists of other lengths",
         entry_of("1,000 items", std::nullopt, {"1.000 Elemente"}),
         {"po/number-mismatch"}},
        {"numbers reordered", entry_of("3 of 10", std::nullopt, {"10 von 3"}), {}},
        {"leading zeros", entry_of("007", std::nullopt, {"7"}), {}},
        {"number changed", entry_of("3 files", std::nullopt, {"4 Dateien"}), {"po/number-mismatch"}},
        {"huge numbers equal as text", entry_of(k400Ones, std::nullopt, {k400Ones + " "}), {"po/whitespace-edges"}},
        {"huge numbers differ: both infinite", entry_of(k400Ones, std::nullopt, {k400Twos}), {"po/number-mismatch"}},
        {"only form 1 translated: compared with the msgid",
         entry_of("Hello", "Hellos", {"", "Hello"}),
         {"po/unchanged"}},
        {"only form 1 translated: its placeholders against the plural",
         entry_of("one file", "%d files", {"", "%d Dateien"}),
         {}},
    };
    // Every row runs with an empty PluralSources, so no form is taken as serving a single count.
    for (const auto& c : cases) EXPECT_EQ(codes_of(check_translation(c.entry, PluralSources{})), c.codes) << c.name;
}

// Wraps a Plural-Forms value in a minimal PO header, a Content-Type line and then the rule, each
// ended by a line feed. This is the text PluralSources::from_header parses.
PluralSources sources_of(const std::string& plural_forms) {
    return PluralSources::from_header("Content-Type: text/plain; charset=UTF-8\nPlural-Forms: " + plural_forms + "\n");
}

// What msgfmt -c accepts and what translators write: a plural form that the
// catalog's rule chooses for one count only may spell that count out; text
// inside placeholders is neither brackets nor letters; digits beside letters
// of scripts written without spaces are numbers.
TEST(CheckTranslation, PluralFormsPlaceholdersAndScriptsAsTranslatorsWriteThem) {
    // With n != 1, form 0 serves only the count 1. It is therefore a one-count form, which may
    // spell the count out or write it as the digit 1, but may not write another number.
    const PluralSources german = sources_of("nplurals=2; plural=(n != 1);");
    // Forms 0, 1 and 2 each serve a single count (0, 1 and 2). Form 3 serves every n whose n%100
    // lies from 3 to 10, so it must keep the placeholder.
    const PluralSources arabic = sources_of(
        "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5);");
    // Form 0 serves 1, 21, 31 and so on, so it is not a one-count form. "1 місце" therefore both
    // drops {count} and adds a number the msgid lacks.
    const PluralSources ukrainian = sources_of(
        "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);");
    // With n > 1, form 0 serves both 0 and 1, so it may not drop the placeholder.
    const PluralSources french = sources_of("nplurals=2; plural=(n > 1);");
    // Division by zero leaves the rule unevaluable. The matching case expects format-mismatch,
    // which shows that no form then counts as serving a single count.
    const PluralSources unusable = sources_of("nplurals=2; plural=(n / 0);");
    struct Case {
        const char* name;
        CatalogEntry entry;
        PluralSources sources;
        Codes codes;
    };
    // Text inside a placeholder is neither a bracket nor a digit. Leaving out "%(name)s" or
    // "{name}" is one format finding and no bracket finding. Letters inside placeholders do not
    // make a text count as unchanged. Digits beside kana, Han or Hangul are numbers, so "5分で"
    // against "in 10 minutes" is reported. Digits glued to Latin or Cyrillic letters, as in "3rd"
    // or "3й", are not.
    const Case cases[] = {
        {"de: form 0 serves 1 only and spells it out",
         entry_of("%(num)d file", "%(num)d files", {"Eine Datei", "%(num)d Dateien"}),
         german,
         {}},
        {"de: the count in digits is no other number",
         entry_of("%(num)d file", "%(num)d files", {"1 Datei", "%(num)d Dateien"}),
         german,
         {}},
        {"de: another number in the one-count form is",
         entry_of("%(num)d file", "%(num)d files", {"2 Dateien", "%(num)d Dateien"}),
         german,
         {"po/number-mismatch"}},
        {"de: form 1 serves every other count",
         entry_of("%(num)d file", "%(num)d files", {"Eine Datei", "Dateien"}),
         german,
         {"po/format-mismatch"}},
        {"de: a one-count form adds no placeholder",
         entry_of("%(num)d file", "%(num)d files", {"Eine Datei von %(user)s", "%(num)d Dateien"}),
         german,
         {"po/extra-variable"}},
        {"ar: forms for 0, 1 and 2 spelled out",
         entry_of("%(num)d file", "%(num)d files",
                  {"لا ملفات", "ملف واحد", "ملفان", "%(num)d ملفات", "%(num)d ملفًا", "%(num)d ملف"}),
         arabic,
         {}},
        {"ar: form 3 serves 3 to 10",
         entry_of("%(num)d file", "%(num)d files",
                  {"لا ملفات", "ملف واحد", "ملفان", "ملفات", "%(num)d ملفًا", "%(num)d ملف"}),
         arabic,
         {"po/format-mismatch"}},
        {"uk: form 0 serves 1, 21, 31, ...",
         entry_of("{count} seat", "{count} seats", {"1 місце", "{count} місця", "{count} місць"}),
         ukrainian,
         {"po/format-mismatch", "po/number-mismatch"}},
        {"fr: form 0 serves 0 and 1",
         entry_of("%(num)d file", "%(num)d files", {"Un fichier", "%(num)d fichiers"}),
         french,
         {"po/format-mismatch"}},
        {"a rule that cannot be evaluated: every form serves several counts",
         entry_of("%(num)d file", "%(num)d files", {"Eine Datei", "%(num)d Dateien"}),
         unusable,
         {"po/format-mismatch"}},
        {"a message without plural is no one-count form",
         entry_of("%(num)d file", std::nullopt, {"Eine Datei"}),
         german,
         {"po/format-mismatch"}},
        {"parentheses of a placeholder left out",
         entry_of("Hello %(name)s", std::nullopt, {"Hallo"}),
         german,
         {"po/format-mismatch"}},
        {"braces of a placeholder left out",
         entry_of("Hello {name}", std::nullopt, {"Hallo"}),
         german,
         {"po/format-mismatch"}},
        {"brackets around a placeholder still count",
         entry_of("Size (%(size)s)", std::nullopt, {"Größe %(size)s"}),
         german,
         {"po/bracket-count"}},
        {"brackets of the text", entry_of("Save (draft)", std::nullopt, {"Speichern"}), german, {"po/bracket-count"}},
        {"ja: digits beside kana and Han",
         entry_of("Expires in 10 minutes", std::nullopt, {"10分で期限切れです"}),
         german,
         {}},
        {"zh: digits beside Han", entry_of("Between 1 and 40", std::nullopt, {"在1到40之间"}), german, {}},
        {"ko: digits beside Hangul", entry_of("3 files", std::nullopt, {"파일 3개"}), german, {}},
        {"ja: a wrong number", entry_of("in 10 minutes", std::nullopt, {"5分で"}), german, {"po/number-mismatch"}},
        {"3rd is no number", entry_of("the 3rd time", std::nullopt, {"das dritte Mal"}), german, {}},
        {"digits glued to Cyrillic are no number", entry_of("the 3rd time", std::nullopt, {"в 3й раз"}), german, {}},
        {"placeholders only, unchanged",
         entry_of("{location}: {temperature}, {condition}", std::nullopt, {"{location}: {temperature}, {condition}"}),
         german,
         {}},
        {"printf placeholders only, unchanged", entry_of("%(a)s / %(b)s", std::nullopt, {"%(a)s / %(b)s"}), german, {}},
        {"text beside placeholders, unchanged",
         entry_of("{a} items", std::nullopt, {"{a} items"}),
         german,
         {"po/unchanged"}},
        {"Save unchanged", entry_of("Save", std::nullopt, {"Save"}), german, {"po/unchanged"}},
    };
    // Same ordered comparison as above, now with each row's own rule.
    for (const auto& c : cases) EXPECT_EQ(codes_of(check_translation(c.entry, c.sources)), c.codes) << c.name;
}

// Every finding as "code: message".
std::vector<std::string> findings_of(const std::vector<Diagnostic>& diagnostics) {
    std::vector<std::string> findings;
    for (const auto& d : diagnostics) findings.push_back(*d.code_text() + ": " + d.message);
    return findings;
}

// The case tables below hold their sources by const reference, so the rules live at namespace
// scope for the whole run.
const PluralSources kGerman = sources_of("nplurals=2; plural=(n != 1);");
// Only n == 1 selects form 0. Forms 1 and 2 each serve many counts.
const PluralSources kPolish =
    sources_of("nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);");
const PluralSources kArabic =
    sources_of("nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;");
// The single form serves every count, so the cases below expect it to be held to msgid_plural.
const PluralSources kJapanese = sources_of("nplurals=1; plural=0;");

// Each form is held to the English text that serves its counts: a positional
// placeholder is never left out (Python's "%" raises TypeError when a value
// is not used), named and brace placeholders a one-count form may leave out,
// and what msgid or msgid_plural holds is never extra.
TEST(CheckTranslation, EachFormHeldToTheTextThatServesItsCounts) {
    // Expected findings when a positional placeholder is missing from a form.
    const std::string d_missing = "po/format-mismatch: printf placeholder(s) %d missing from translation";
    const std::string s_missing = "po/format-mismatch: printf placeholder(s) %s missing from translation";
    struct Case {
        const char* name;
        CatalogEntry entry;
        // Refers to one of the namespace-scope rules, or to a PluralSources{} for rows without a
        // rule.
        const PluralSources& sources;
        std::vector<std::string> findings;
    };
    // Each of Arabic forms 0, 1 and 2 drops %d, which gives three separate findings. Without a
    // rule, form 0 must still keep %d, because positional placeholders are required in every form.
    // A placeholder written more often than either text holds it, such as %(num)d twice, is extra.
    // In "%s where both texts have %d", the missing finding comes before the extra one.
    const Case cases[] = {
        // Positional placeholders left out by a one-count form: found.
        {"de: %d left out by form 0",
         entry_of("%d file", "%d files", {"Eine Datei", "%d Dateien"}),
         kGerman,
         {d_missing}},
        {"de: %d spelled out in digits by form 0 (no number finding besides)",
         entry_of("%d file", "%d files", {"1 Datei", "%d Dateien"}),
         kGerman,
         {d_missing}},
        {"de: %s left out by form 0",
         entry_of("%s wrote one comment", "%s wrote comments", {"Ein Kommentar", "%s schrieb Kommentare"}),
         kGerman,
         {s_missing}},
        {"pl: %d left out by form 0",
         entry_of("%d file", "%d files", {"plik", "%d pliki", "%d plików"}),
         kPolish,
         {d_missing}},
        {"ar: %d left out by the forms for 0, 1 and 2",
         entry_of("%d file", "%d files", {"لا ملفات", "ملف واحد", "ملفان", "%d ملفات", "%d ملفًا", "%d ملف"}),
         kArabic,
         {d_missing, d_missing, d_missing}},
        {"no rule: %d left out by form 0",
         entry_of("%d file", "%d files", {"Eine Datei", "%d Dateien"}),
         PluralSources{},
         {d_missing}},
        // Named and brace placeholders left out by a one-count form: not found.
        {"de: %(num)d left out",
         entry_of("%(num)d file", "%(num)d files", {"Eine Datei", "%(num)d Dateien"}),
         kGerman,
         {}},
        {"de: {num} left out", entry_of("{num} file", "{num} files", {"Eine Datei", "{num} Dateien"}), kGerman, {}},
        {"de: {0} left out (and its digit is no number)",
         entry_of("{0} file", "{0} files", {"Eine Datei", "{0} Dateien"}),
         kGerman,
         {}},
        {"de: {} left out", entry_of("{} file", "{} files", {"Eine Datei", "{} Dateien"}), kGerman, {}},
        {"pl: %(num)d left out",
         entry_of("%(num)d file", "%(num)d files", {"plik", "%(num)d pliki", "%(num)d plików"}),
         kPolish,
         {}},
        {"ar: %(num)d left out by the forms for 0, 1 and 2",
         entry_of("%(num)d file", "%(num)d files",
                  {"لا ملفات", "ملف واحد", "ملفان", "%(num)d ملفات", "%(num)d ملفًا", "%(num)d ملف"}),
         kArabic,
         {}},
        {"ar: a form for several counts must hold %(num)d",
         entry_of("%(num)d file", "%(num)d files",
                  {"لا ملفات", "ملف واحد", "ملفان", "ملفات", "%(num)d ملفًا", "%(num)d ملف"}),
         kArabic,
         {"po/format-mismatch: printf placeholder(s) %(num)d missing from translation"}},
        // What msgid or msgid_plural holds is never extra.
        {"ar: the forms for 0 and 2 write the plural's %(count)s",
         entry_of(
             "One file", "%(count)s files",
             {"%(count)s ملفات", "ملف واحد", "%(count)s ملفان", "%(count)s ملفات", "%(count)s ملفًا", "%(count)s ملف"}),
         kArabic,
         {}},
        {"ar: a placeholder of neither text is extra",
         entry_of(
             "One file", "%(count)s files",
             {"%(count)s ملفات %(size)s", "ملف واحد", "ملفان", "%(count)s ملفات", "%(count)s ملفًا", "%(count)s ملف"}),
         kArabic,
         {"po/extra-variable: translation has extra printf placeholder(s) %(size)s not in source"}},
        {"de: form 0 writes the plural's %(num)d",
         entry_of("One item", "%(num)d items", {"Ein %(num)d Element", "%(num)d Elemente"}),
         kGerman,
         {}},
        {"de: the plural's {num} in form 0",
         entry_of("One item", "{num} items", {"{num} Element", "{num} Elemente"}),
         kGerman,
         {}},
        {"de: the msgid's placeholder in form 1",
         entry_of("%(user)s has one item", "%(num)d items", {"%(user)s hat ein Element", "%(user)s: %(num)d Elemente"}),
         kGerman,
         {}},
        {"de: a placeholder as often as neither text holds it",
         entry_of("%(num)d item", "%(num)d items", {"%(num)d Element", "%(num)d %(num)d Elemente"}),
         kGerman,
         {"po/extra-variable: translation has extra printf placeholder(s) %(num)d not in source"}},
        {"de: %s where both texts have %d",
         entry_of("%d item", "%d items", {"%d Element", "%s Elemente"}),
         kGerman,
         {d_missing, "po/extra-variable: translation has extra printf placeholder(s) %s not in source"}},
        {"ja: the one form lacks the plural's count",
         entry_of("One item", "%(num)d items", {"アイテム"}),
         kJapanese,
         {"po/format-mismatch: printf placeholder(s) %(num)d missing from translation"}},
        // The text comparisons take the text that serves the form's counts.
        {"ar: form 0 for n = 0 of \"1 doc\" is compared with the plural",
         entry_of("1 doc", "{num} docs",
                  {"لا مستندات", "مستند واحد", "مستندان", "{num} مستندات", "{num} مستند", "{num} مستند"}),
         kArabic,
         {}},
        {"de: form 0 of \"1 doc\" is compared with the msgid",
         entry_of("1 doc", "{num} docs", {"1 Dokument", "{num} Dokumente"}),
         kGerman,
         {}},
        {"de: a wrong number in form 0 stays",
         entry_of("1 doc", "{num} docs", {"2 Dokumente", "{num} Dokumente"}),
         kGerman,
         {"po/number-mismatch: numeric literals differ between source and translation"}},
        {"ja: the one form is compared with the plural",
         entry_of("1 doc", "{num} docs", {"1 件の文書"}),
         kJapanese,
         {"po/format-mismatch: brace placeholder(s) {num} missing from translation",
          "po/number-mismatch: numeric literals differ between source and translation"}},
        {"no rule: form 1 standing in is compared with the msgid",
         entry_of("1 doc", "{num} docs", {"", "{num} Dokumente"}),
         PluralSources{},
         {"po/number-mismatch: numeric literals differ between source and translation"}},
        {"de: form 1 standing in is compared with the plural",
         entry_of("1 doc", "{num} docs", {"", "{num} Dokumente"}),
         kGerman,
         {}},
    };
    // Compares the full "code: message" lists in order, so a reworded message fails here.
    for (const auto& c : cases) EXPECT_EQ(findings_of(check_translation(c.entry, c.sources)), c.findings) << c.name;
}

// Numbers as translators write them, each beside a wrong number that stays
// reported.
TEST(CheckTranslation, NumbersAsTranslatorsWriteThem) {
    // The one code every "kept" row expects.
    const Codes mismatch = {"po/number-mismatch"};
    struct Case {
        const char* name;
        CatalogEntry entry;
        const PluralSources& sources;
        Codes codes;
    };
    // The digits of placeholders, widths and precisions are not numbers. A count spelled out by a
    // one-count form excuses only that count, so 2 GB for 1 GB is still reported. A run glued to
    // letters on one side may stand free on the other with the same digits, but 48 for 24h is
    // reported. Runs glued on both sides, as with 3rd and 4th, are not compared. Persian,
    // Arabic-Indic and Devanagari digits are compared by value with ASCII ones. A numeric
    // character reference is no number, yet a changed year beside one is reported.
    const Case cases[] = {
        // Digits of placeholders are no numbers.
        {"{0} and {1} kept, {n} spelled out by form 0",
         entry_of(
             "{0} receives {1} per week from {n} patron.", "{0} receives {1} per week from {n} patrons.",
             {"{0} erhält {1} pro Woche von einem Unterstützer.", "{0} erhält {1} pro Woche von {n} Unterstützern."}),
         kGerman,
         {}},
        {"{0} left out by form 0", entry_of("{0} file", "{0} files", {"Eine Datei", "{0} Dateien"}), kGerman, {}},
        {"a precision is no number", entry_of("%.1f MB", std::nullopt, {"%.2f MB"}), kGerman, {}},
        {"a width is no number", entry_of("%5d of 10", std::nullopt, {"%3d von 10"}), kGerman, {}},
        {"a named placeholder's digits",
         entry_of("%(n2)d of %(n1)d", std::nullopt, {"%(n1)d von %(n2)d"}),
         kGerman,
         {}},
        {"kept: a wrong number beside a placeholder", entry_of("{0} in 10 days", std::nullopt, {"{0} in 5 Tagen"}),
         kGerman, mismatch},
        // The spelled-out count removes no number both sides write.
        {"the count in words, 1 GB on both sides",
         entry_of("%(n)d file of 1 GB", "%(n)d files of 1 GB", {"Eine Datei von 1 GB", "%(n)d Dateien von 1 GB"}),
         kGerman,
         {}},
        {"the count in digits, 1 GB on both sides",
         entry_of("%(n)d file of 1 GB", "%(n)d files of 1 GB", {"1 Datei von 1 GB", "%(n)d Dateien von 1 GB"}),
         kGerman,
         {}},
        {"kept: 2 GB for 1 GB",
         entry_of("%(n)d file of 1 GB", "%(n)d files of 1 GB", {"Eine Datei von 2 GB", "%(n)d Dateien von 1 GB"}),
         kGerman, mismatch},
        {"kept: the count in digits and 2 GB for 1 GB",
         entry_of("%(n)d file of 1 GB", "%(n)d files of 1 GB", {"1 Datei von 2 GB", "%(n)d Dateien von 1 GB"}), kGerman,
         mismatch},
        // A run glued to a letter on one side, free on the other.
        {"2FA", entry_of("Enable 2FA", std::nullopt, {"2段階認証を有効にする"}), kGerman, {}},
        {"24h", entry_of("Valid for 24h", std::nullopt, {"24時間有効"}), kGerman, {}},
        {"10x", entry_of("10x faster", std::nullopt, {"10倍速い"}), kGerman, {}},
        {"100krát", entry_of("100 times faster", std::nullopt, {"100krát rychlejší"}), kGerman, {}},
        {"24h spelled apart", entry_of("Valid for 24h", std::nullopt, {"Gültig für 24 Std."}), kGerman, {}},
        {"kept: 48 for 24h", entry_of("Valid for 24h", std::nullopt, {"48時間有効"}), kGerman, mismatch},
        {"kept: 3rd and 4th, glued on both sides",
         entry_of("the 3rd time", std::nullopt, {"the 4th time"}),
         kGerman,
         {}},
        {"kept: a glued run does not excuse a free one",
         entry_of("Enable 2FA in 5 minutes", std::nullopt, {"2FA in 10 Minuten aktivieren"}), kGerman, mismatch},
        {"kept: in 10 minutes, in 5 Minuten", entry_of("in 10 minutes", std::nullopt, {"in 5 Minuten"}), kGerman,
         mismatch},
        {"kept: 5分で", entry_of("in 10 minutes", std::nullopt, {"5分で"}), kGerman, mismatch},
        // Digits of other scripts.
        {"Persian 5", entry_of("5 files", std::nullopt, {"۵ پرونده"}), kGerman, {}},
        {"Arabic-Indic 30", entry_of("30 days", std::nullopt, {"٣٠ يوما"}), kGerman, {}},
        {"Devanagari 5", entry_of("5 files", std::nullopt, {"५ फ़ाइलें"}), kGerman, {}},
        {"kept: Persian 6 for 5", entry_of("5 files", std::nullopt, {"۶ پرونده"}), kGerman, mismatch},
        // Numeric character references.
        {"&#169; for ©", entry_of("© 2024 Example", std::nullopt, {"&#169; 2024 Beispiel"}), kGerman, {}},
        {"&#x2014; for a dash", entry_of("A — B", std::nullopt, {"A &#x2014; B"}), kGerman, {}},
        {"kept: the year changed", entry_of("&#169; 2024", std::nullopt, {"&#169; 2025"}), kGerman, mismatch},
        {"kept: 1,000 items", entry_of("1,000 items", std::nullopt, {"1.000 Elemente"}), kGerman, mismatch},
    };
    // Codes in order, with each row's own rule.
    for (const auto& c : cases) EXPECT_EQ(codes_of(check_translation(c.entry, c.sources)), c.codes) << c.name;
}

TEST(CheckTranslation, MessagesAndPlacement) {
    struct Case {
        CatalogEntry entry;
        std::vector<std::string> messages;
    };
    // Several missing placeholders share one message, listed with ", " in source order. A URL is
    // quoted without the full stop that ends the sentence.
    const Case cases[] = {
        {entry_of("%(name)s has %d", std::nullopt, {"(hat)"}),
         {"printf placeholder(s) %(name)s, %d missing from translation", "bracket count differs from the source"}},
        {entry_of("{count} files", std::nullopt, {"{count} {count} Dateien"}),
         {"translation has extra brace placeholder(s) {count} not in source",
          "translation repeats a word consecutively"}},
        {entry_of("a\nb", std::nullopt, {"ab"}), {"\\n count: source has 1, translation has 0"}},
        {entry_of("Save &As", std::nullopt, {"&&Speichern &unter"}),
         {"source has 1 accelerator marker (&), translation has 3"}},
        {entry_of("See https://a.io/docs/x.", std::nullopt, {"Siehe https://a.io/de/docs/x."}),
         {"URL 'https://a.io/docs/x' from source is absent or path-altered in translation"}},
    };
    for (const auto& c : cases) {
        const auto diagnostics = check_translation(c.entry, PluralSources{});
        std::vector<std::string> messages;
        for (const auto& d : diagnostics) {
            messages.push_back(d.message);
            EXPECT_EQ(d.range, (ByteRange{{9, 0}, {9, 0}}));
            EXPECT_EQ(d.source, "vorlane");
            EXPECT_FALSE(d.related_information.has_value());
        }
        EXPECT_EQ(messages, c.messages);
    }
    // Gives one printf mismatch, one extra placeholder and one bracket finding, in that order, so
    // the indices below name known checks.
    const auto severities = check_translation(entry_of("%d, (x)", std::nullopt, {"%s"}), PluralSources{});
    ASSERT_EQ(codes_of(severities), (Codes{"po/format-mismatch", "po/extra-variable", "po/bracket-count"}));
    // A format mismatch is a Warning and a bracket count is a Hint. The extra-variable severity at
    // index 1 is left unchecked.
    EXPECT_EQ(severities[0].severity, DiagnosticSeverity::Warning);
    EXPECT_EQ(severities[2].severity, DiagnosticSeverity::Hint);
}

TEST(CheckTranslation, EntryWithoutLineSitsAtLineZero) {
    for (std::uint32_t line : {0u, 1u}) {
        const auto diagnostics = check_translation(entry_of("Hello", std::nullopt, {"Hello"}, line), PluralSources{});
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_EQ(diagnostics[0].range, (ByteRange{{0, 0}, {0, 0}}));
    }
}

// Both texts carry bytes that are not valid UTF-8. The checks still fire, and the messages, which
// quote pieces of the source such as the URL, must still be valid UTF-8.
TEST(CheckTranslation, InvalidUtf8GivesValidMessages) {
    const auto diagnostics = check_translation(
        entry_of("caf\xE9 %s http://x.io/\xFF", std::nullopt, {"caf\xE9 %d http://y.io/"}), PluralSources{});
    EXPECT_EQ(codes_of(diagnostics), (Codes{"po/format-mismatch", "po/extra-variable", "po/url-changed"}));
    for (const auto& d : diagnostics) EXPECT_TRUE(is_valid_utf8(d.message)) << d.message;
}

TEST(ParseGroupedNumber, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    // Commas group digits, leading zeros drop away, and a single sign is allowed. Overflow gives
    // infinity and underflow gives 0. Empty text, a lone comma, letters, a leading blank or two
    // signs give nullopt.
    const Case cases[] = {
        {"1,000", 1000.0},     {"007", 7.0},
        {"1.5", 1.5},          {"-2", -2.0},
        {"+3", 3.0},           {k400Ones, inf},
        {"1e400", inf},        {"0.5e400", inf},
        {"1e-400", 0.0},       {"0." + std::string(400, '0') + "1", 0.0},
        {"", std::nullopt},    {",", std::nullopt},
        {"abc", std::nullopt}, {"1a", std::nullopt},
        {" 1", std::nullopt},  {"+-3", std::nullopt},
        {"--3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_grouped_number(c.text), c.value) << c.text;
}

TEST(EndPunctuation, TenCharacters) {
    EXPECT_EQ(END_PUNCTUATION.size(), 10u);
    EXPECT_THAT(END_PUNCTUATION, ::testing::Contains(U'\u3002'));
    EXPECT_THAT(END_PUNCTUATION, ::testing::Not(::testing::Contains(U',')));
    EXPECT_THAT(END_PUNCTUATION, ::testing::Not(::testing::Contains(U'\uFF0E')));
    EXPECT_THAT(END_PUNCTUATION, ::testing::Not(::testing::Contains(U'\u2026')));
}

}  // namespace
}  // namespace vorlane
