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

Codes codes_of(const std::vector<Diagnostic>& diagnostics) {
    Codes codes;
    for (const auto& d : diagnostics) codes.push_back(*d.code_text());
    return codes;
}

const std::string k400Ones(400, '1');
const std::string k400Twos(400, '2');

TEST(CheckTranslation, CodesPerCase) {
    struct Case {
        const char* name;
        CatalogEntry entry;
        Codes codes;
    };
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
    for (const auto& c : cases) EXPECT_EQ(codes_of(check_translation(c.entry, PluralSources{})), c.codes) << c.name;
}

PluralSources sources_of(const std::string& plural_forms) {
    return PluralSources::from_header("Content-Type: text/plain; charset=UTF-8\nPlural-Forms: " + plural_forms + "\n");
}

// What msgfmt -c accepts and what translators write: a plural form that the
// catalog's rule chooses for one count only may spell that count out; text
// inside placeholders is neither brackets nor letters; digits beside letters
// of scripts written without spaces are numbers.
TEST(CheckTranslation, PluralFormsPlaceholdersAndScriptsAsTranslatorsWriteThem) {
    const PluralSources german = sources_of("nplurals=2; plural=(n != 1);");
    const PluralSources arabic = sources_of(
        "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5);");
    const PluralSources ukrainian = sources_of(
        "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);");
    const PluralSources french = sources_of("nplurals=2; plural=(n > 1);");
    const PluralSources unusable = sources_of("nplurals=2; plural=(n / 0);");
    struct Case {
        const char* name;
        CatalogEntry entry;
        PluralSources sources;
        Codes codes;
    };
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
    for (const auto& c : cases) EXPECT_EQ(codes_of(check_translation(c.entry, c.sources)), c.codes) << c.name;
}

TEST(CheckTranslation, MessagesAndPlacement) {
    struct Case {
        CatalogEntry entry;
        std::vector<std::string> messages;
    };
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
    const auto severities = check_translation(entry_of("%d, (x)", std::nullopt, {"%s"}), PluralSources{});
    ASSERT_EQ(codes_of(severities), (Codes{"po/format-mismatch", "po/extra-variable", "po/bracket-count"}));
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
