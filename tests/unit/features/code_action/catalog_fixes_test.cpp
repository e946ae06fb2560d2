/*
 * Checks the catalog fix code from the diagnostic it is given to the text it writes. Each fixture
 * is turned into fix requests by loading it and locating the targeted entries. It is fixed once
 * per line-ending variant and compared with its expected text in that same variant, and the result
 * must load again. The remaining tests call compute_fix_edits directly to check edit order,
 * merging and deduplication, and that findings recorded for an older text change nothing. They
 * also cover refusal of catalogs that do not load and the fixed list of fixable codes.
 */
#include "features/code_action/catalog_fixes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalog/loader.h"
#include "util/po_edit.h"

namespace vorlane {
namespace {

// Passed to both the loader and the fixer; refusal messages are expected to begin with this path.
constexpr const char* kPath = "locales/de/LC_MESSAGES/messages.po";

// A finding of the check command: on every live entry with this msgid (as the
// catalog rules report them, a key written twice included), or on a 1-based
// line when `msgid` is empty.
struct Target {
    std::string msgid;
    // The diagnostic code, copied unchanged into the request; unknown or unfixable codes are still
    // sent so that the fixer's filtering gets tested.
    std::string code;
    std::uint32_t line = 0;
};

// Loads the same text the fixer will see, so entry lines match the chosen line-ending variant. It
// emits one request per matching live entry, in target order, converting the loader's 1-based line
// to the fixer's 0-based line.
std::vector<FixRequest> requests_for(const std::string& text, const std::vector<Target>& targets) {
    auto entries = load_catalog_text(text, kPath, "de", "messages");
    EXPECT_TRUE(entries.has_value()) << entries.error().message();
    std::vector<FixRequest> requests;
    for (const Target& target : targets) {
        if (target.msgid.empty()) {
            requests.push_back({target.line == 0 ? 0 : target.line - 1, target.code});
            continue;
        }
        bool found = false;
        for (const CatalogEntry& entry : entries.value()) {
            if (entry.msgid != target.msgid) continue;
            found = true;
            // A msgid written twice gives two requests here, one per occurrence, which the
            // duplicate-key cases rely on.
            requests.push_back({entry.line == 0 ? 0 : entry.line - 1, target.code});
        }
        // Catches a misspelt fixture target, which would otherwise produce no request and make a
        // no-op case pass without testing anything.
        EXPECT_TRUE(found) << "no entry " << target.msgid;
    }
    return requests;
}

// Line-ending variants of one fixture: the same change must come out of each.
enum class Variant { Lf, Crlf, LfNoFinalNewline, CrlfNoFinalNewline };

// Drops one trailing LF first, then puts CR before every remaining LF. For example, "a\nb\n"
// becomes "a\r\nb" for CrlfNoFinalNewline; converting first and stripping afterwards would leave a
// stray CR at the end.
std::string variant_of(std::string text, Variant variant) {
    if (variant == Variant::LfNoFinalNewline || variant == Variant::CrlfNoFinalNewline) {
        if (!text.empty() && text.back() == '\n') text.pop_back();
    }
    if (variant == Variant::Crlf || variant == Variant::CrlfNoFinalNewline) {
        std::string out;
        for (char c : text) {
            if (c == '\n') out += '\r';
            out += c;
        }
        return out;
    }
    return text;
}

// Labels the SCOPED_TRACE of each matrix run so that a failure names both the case and the line
// endings.
const char* variant_name(Variant variant) {
    switch (variant) {
        case Variant::Lf: return "LF";
        case Variant::Crlf: return "CRLF";
        case Variant::LfNoFinalNewline: return "LF, no final newline";
        case Variant::CrlfNoFinalNewline: return "CRLF, no final newline";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

const std::string kHeader2 =
    "# German translations.\n"
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Project-Id-Version: demo 1.0\\n\"\n"
    "\"Language: de\\n\"\n"
    "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
    "\n";

// The argument is appended with an extra LF, so a Plural-Forms line ending in LF gets a blank
// separator line after it, and "" leaves a header with no Plural-Forms at all.
std::string header_with(const std::string& plural_forms_line) {
    return "msgid \"\"\n"
           "msgstr \"\"\n"
           "\"Language: de\\n\"\n" +
           plural_forms_line + "\n";
}

// One apple has a single form and one plum has two empty forms. Under an absent Plural-Forms or a
// count of 4000000000 the cases expect apple untouched and a two-form copy for plum; under a count
// of 0 they expect a one-form copy.
const std::string kPlurals =
    "msgid \"One apple\"\n"
    "msgid_plural \"%d apples\"\n"
    "msgstr[0] \"Ein Apfel\"\n"
    "\n"
    "msgid \"One plum\"\n"
    "msgid_plural \"%d plums\"\n"
    "msgstr[0] \"\"\n"
    "msgstr[1] \"\"\n";

struct FixCase {
    // Shown in the trace together with the variant name.
    const char* name;
    std::string text;
    // Turned into requests by requests_for against the variant text, duplicates and non-matching
    // codes included.
    std::vector<Target> targets;
    std::optional<std::string> expected;  // none: the file is left as it is
};

// Each text is written with LF and a final newline, and the matrix converts both text and expected
// result. The cases expect the following. Missing translation copies msgid into msgstr, or msgid
// and msgid_plural into the plural forms. Fuzzy removes only that flag, dropping a flags line it
// empties. Plural count appends empty forms up to the header's count and never removes extra
// forms. Obsolete, indented or gap-split entries, and the unflagged occurrence of a duplicated
// key, are left as they are.
std::vector<FixCase> fix_cases() {
    return {
        {"fuzzy, missing translation and plural count",
         kHeader2 + "#: app.py:1\n#, fuzzy, python-format\nmsgid \"Hello %(name)s\"\nmsgstr \"Hallo %(name)s\"\n\n"
                    "#: app.py:2\nmsgid \"Goodbye\"\nmsgstr \"\"\n\n"
                    "msgid \"Untargeted\"\nmsgstr \"\"\n\n"
                    "msgid \"Translated\"\nmsgstr \"Übersetzt\"\n\n"
                    "msgid \"One file\"\nmsgid_plural \"%(num)d files\"\nmsgstr[0] \"Eine Datei\"\n",
         {{"Hello %(name)s", "po/fuzzy"}, {"Goodbye", "po/missing-translation"}, {"One file", "po/plural-count"}},
         kHeader2 + "#: app.py:1\n#, python-format\nmsgid \"Hello %(name)s\"\nmsgstr \"Hallo %(name)s\"\n\n"
                    "#: app.py:2\nmsgid \"Goodbye\"\nmsgstr \"Goodbye\"\n\n"
                    "msgid \"Untargeted\"\nmsgstr \"\"\n\n"
                    "msgid \"Translated\"\nmsgstr \"Übersetzt\"\n\n"
                    "msgid \"One file\"\nmsgid_plural \"%(num)d files\"\nmsgstr[0] \"Eine Datei\"\nmsgstr[1] \"\"\n"},
        {"msgctxt on one and several lines",
         kHeader2 + "#, fuzzy\nmsgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Öffnen\"\n\n"
                    "#, fuzzy, python-format\nmsgctxt \"\"\n\"long \"\n\"context\"\nmsgid \"Save\"\nmsgstr \"\"\n\n"
                    "msgctxt \"other\"\nmsgid \"Close\"\nmsgstr \"\"\n",
         {{"Open", "po/fuzzy"}, {"Save", "po/missing-translation"}, {"Save", "po/fuzzy"}},
         kHeader2 + "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Öffnen\"\n\n"
                    "#, python-format\nmsgctxt \"\"\n\"long \"\n\"context\"\nmsgid \"Save\"\nmsgstr \"Save\"\n\n"
                    "msgctxt \"other\"\nmsgid \"Close\"\nmsgstr \"\"\n"},
        {"obsolete entries are never touched",
         kHeader2 + "msgid \"Live\"\nmsgstr \"\"\n\n"
                    "#, fuzzy\n#~ msgid \"Gone\"\n#~ msgstr \"\"\n\n"
                    "msgid \"Also live\"\nmsgstr \"\"\n",
         {{"Live", "po/missing-translation"},
          {"Gone", "po/missing-translation"},
          {"Gone", "po/fuzzy"},
          {"Gone", "po/format-mismatch"}},
         kHeader2 + "msgid \"Live\"\nmsgstr \"Live\"\n\n"
                    "#, fuzzy\n#~ msgid \"Gone\"\n#~ msgstr \"\"\n\n"
                    "msgid \"Also live\"\nmsgstr \"\"\n"},
        // The loader gives both occurrences the second one's (empty) text: a
        // copy would overwrite the first one's translation.
        {"a key written twice whose first occurrence is translated",
         kHeader2 + "msgid \"Dup\"\nmsgstr \"Erst\"\n\n"
                    "msgid \"Other\"\nmsgstr \"\"\n\n"
                    "msgid \"Dup\"\nmsgstr \"\"\n",
         {{"Dup", "po/missing-translation"}, {"Dup", "po/format-mismatch"}, {"Other", "po/missing-translation"}},
         kHeader2 + "msgid \"Dup\"\nmsgstr \"Erst\"\n\n"
                    "msgid \"Other\"\nmsgstr \"Other\"\n\n"
                    "msgid \"Dup\"\nmsgstr \"\"\n"},
        {"a key written twice: only the fuzzy flag of the occurrence that holds it goes",
         kHeader2 + "msgid \"Dup\"\nmsgstr \"Erst\"\n\n"
                    "#, fuzzy\nmsgid \"Dup\"\nmsgstr \"Zweit\"\n",
         {{"Dup", "po/fuzzy"}, {"Dup", "po/format-mismatch"}},
         kHeader2 + "msgid \"Dup\"\nmsgstr \"Erst\"\n\n"
                    "msgid \"Dup\"\nmsgstr \"Zweit\"\n"},
        // A PO reader counts indented string lines to the entry; the block scan
        // does not, so an edit of such an entry would split its string.
        {"indented continuation lines",
         kHeader2 + "msgid \"Indent\"\nmsgstr \"\"\n  \"schon\"\n\n"
                    "msgid \"\"\n  \"Wrapped\"\nmsgstr \"\"\n\n"
                    "#, fuzzy\nmsgid \"Fuzzy indent\"\nmsgstr \"\"\n\t\"x\"\n\n"
                    "msgid \"Plain\"\nmsgstr \"\"\n",
         {{"Indent", "po/format-mismatch"},
          {"Wrapped", "po/missing-translation"},
          {"Fuzzy indent", "po/fuzzy"},
          {"Plain", "po/missing-translation"}},
         kHeader2 + "msgid \"Indent\"\nmsgstr \"\"\n  \"schon\"\n\n"
                    "msgid \"\"\n  \"Wrapped\"\nmsgstr \"\"\n\n"
                    "#, fuzzy\nmsgid \"Fuzzy indent\"\nmsgstr \"\"\n\t\"x\"\n\n"
                    "msgid \"Plain\"\nmsgstr \"Plain\"\n"},
        // The same after blank lines, which a PO reader reads across.
        {"string and msgstr lines after a blank line",
         kHeader2 + "msgid \"Gap\"\nmsgstr \"\"\n\n\"schon\"\n\n"
                    "msgid \"One gap\"\nmsgid_plural \"%d gaps\"\nmsgstr[0] \"\"\n \n\tmsgstr[1] \"d\"\n\n"
                    "msgid \"Plain\"\nmsgstr \"\"\n",
         {{"Gap", "po/format-mismatch"},
          {"One gap", "po/format-mismatch"},
          {"One gap", "po/plural-count"},
          {"Plain", "po/missing-translation"}},
         kHeader2 + "msgid \"Gap\"\nmsgstr \"\"\n\n\"schon\"\n\n"
                    "msgid \"One gap\"\nmsgid_plural \"%d gaps\"\nmsgstr[0] \"\"\n \n\tmsgstr[1] \"d\"\n\n"
                    "msgid \"Plain\"\nmsgstr \"Plain\"\n"},
        {"plural entries with fewer and more forms than the header's",
         header_with("\"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n==2 ? 1 : 2);\\n\"\n") +
             "msgid \"One apple\"\nmsgid_plural \"%d apples\"\nmsgstr[0] \"Ein Apfel\"\nmsgstr[1] \"%d Äpfel\"\n\n"
             "msgid \"One pear\"\nmsgid_plural \"%d pears\"\nmsgstr[0] \"Eine Birne\"\nmsgstr[1] \"Birnen\"\n"
             "msgstr[2] \"Birnen\"\nmsgstr[3] \"Birnen\"\n\n"
             "msgid \"One fig\"\nmsgid_plural \"%d figs\"\nmsgstr[0] \"Eine Feige\"\nmsgstr[1] \"\"\n"
             "msgstr[2] \"\"\nmsgstr[3] \"\"\n\n"
             "msgid \"One kiwi\"\nmsgid_plural \"%d kiwis\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n"
             "msgstr[2] \"\"\nmsgstr[3] \"\"\n\n"
             "msgid \"One plum\"\nmsgid_plural \"%d plums\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
         {{"One apple", "po/format-mismatch"},  // the copy writes every form; the completion merges into it
          {"One apple", "po/plural-count"},
          {"One pear", "po/plural-count"},
          {"One fig", "po/plural-count"},
          {"One fig", "po/format-mismatch"},  // the copy writes the header's three forms
          {"One kiwi", "po/format-mismatch"},
          {"One plum", "po/missing-translation"},
          {"One plum", "po/plural-count"}},
         header_with("\"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n==2 ? 1 : 2);\\n\"\n") +
             "msgid \"One apple\"\nmsgid_plural \"%d apples\"\nmsgstr[0] \"One apple\"\nmsgstr[1] \"%d apples\"\n"
             "msgstr[2] \"%d apples\"\n\n"
             "msgid \"One pear\"\nmsgid_plural \"%d pears\"\nmsgstr[0] \"Eine Birne\"\nmsgstr[1] \"Birnen\"\n"
             "msgstr[2] \"Birnen\"\nmsgstr[3] \"Birnen\"\n\n"
             "msgid \"One fig\"\nmsgid_plural \"%d figs\"\nmsgstr[0] \"One fig\"\nmsgstr[1] \"%d figs\"\n"
             "msgstr[2] \"%d figs\"\n\n"
             "msgid \"One kiwi\"\nmsgid_plural \"%d kiwis\"\nmsgstr[0] \"One kiwi\"\nmsgstr[1] \"%d kiwis\"\n"
             "msgstr[2] \"%d kiwis\"\n\n"
             "msgid \"One plum\"\nmsgid_plural \"%d plums\"\nmsgstr[0] \"One plum\"\nmsgstr[1] \"%d plums\"\n"
             "msgstr[2] \"%d plums\"\n"},
        {"Plural-Forms absent",
         header_with("") + kPlurals,
         {{"One apple", "po/plural-count"}, {"One plum", "po/missing-translation"}, {"One plum", "po/plural-count"}},
         header_with("") +
             "msgid \"One apple\"\nmsgid_plural \"%d apples\"\nmsgstr[0] \"Ein Apfel\"\n\n"
             "msgid \"One plum\"\nmsgid_plural \"%d plums\"\nmsgstr[0] \"One plum\"\nmsgstr[1] \"%d plums\"\n"},
        {"Plural-Forms with a count of 0",
         header_with("\"Plural-Forms: nplurals=0; plural=0;\\n\"\n") + kPlurals,
         {{"One apple", "po/plural-count"}, {"One plum", "po/missing-translation"}},
         header_with("\"Plural-Forms: nplurals=0; plural=0;\\n\"\n") +
             "msgid \"One apple\"\nmsgid_plural \"%d apples\"\nmsgstr[0] \"Ein Apfel\"\n\n"
             "msgid \"One plum\"\nmsgid_plural \"%d plums\"\nmsgstr[0] \"One plum\"\n"},
        {"Plural-Forms with a huge count",
         header_with("\"Plural-Forms: nplurals=4000000000; plural=(n != 1);\\n\"\n") + kPlurals,
         {{"One apple", "po/plural-count"}, {"One plum", "po/missing-translation"}, {"One plum", "po/plural-count"}},
         header_with("\"Plural-Forms: nplurals=4000000000; plural=(n != 1);\\n\"\n") +
             "msgid \"One apple\"\nmsgid_plural \"%d apples\"\nmsgstr[0] \"Ein Apfel\"\n\n"
             "msgid \"One plum\"\nmsgid_plural \"%d plums\"\nmsgstr[0] \"One plum\"\nmsgstr[1] \"%d plums\"\n"},
        {"flag lines with odd spacing",
         kHeader2 + "#,fuzzy,,c-format\nmsgid \"%d item\"\nmsgstr \"%d Ding\"\n\n"
                    "#, fuzzy,\nmsgid \"Trailing\"\nmsgstr \"Hinten\"\n\n"
                    "#, fuzzy\n#, python-format\nmsgid \"Two flag lines\"\nmsgstr \"Zwei\"\n",
         {{"%d item", "po/fuzzy"}, {"Trailing", "po/fuzzy"}, {"Two flag lines", "po/fuzzy"}},
         kHeader2 + "#, , c-format\nmsgid \"%d item\"\nmsgstr \"%d Ding\"\n\n"
                    "#, \nmsgid \"Trailing\"\nmsgstr \"Hinten\"\n\n"
                    "#, fuzzy\n#, python-format\nmsgid \"Two flag lines\"\nmsgstr \"Zwei\"\n"},
        {"one entry: fuzzy and plural count side by side; repeated findings once",
         kHeader2 + "#, fuzzy\nmsgid \"One tree\"\nmsgid_plural \"%d trees\"\nmsgstr[0] \"Ein Baum\"\n\n"
                    "#, fuzzy, python-format\nmsgid \"%(n)s left\"\nmsgstr \"übrig\"\n",
         {{"One tree", "po/fuzzy"},
          {"One tree", "po/plural-count"},
          {"One tree", "po/fuzzy"},
          {"%(n)s left", "po/format-mismatch"},
          {"%(n)s left", "po/format-mismatch"},
          {"%(n)s left", "po/fuzzy"}},
         kHeader2 + "msgid \"One tree\"\nmsgid_plural \"%d trees\"\nmsgstr[0] \"Ein Baum\"\nmsgstr[1] \"\"\n\n"
                    "#, python-format\nmsgid \"%(n)s left\"\nmsgstr \"%(n)s left\"\n"},
        // The placeholder fix puts the source text in place of a translation
        // whose placeholders are wrong, whatever its forms hold.
        {"format mismatch in translated entries writes the source text",
         kHeader2 + "#, python-format\nmsgid \"%(n)d dog\"\nmsgstr \"Hund\"\n\n"
                    "#, python-format\nmsgid \"%(n)d cat\"\nmsgid_plural \"%(n)d cats\"\nmsgstr[0] \"\"\nmsgstr[1] "
                    "\"Katzen\"\n",
         {{"%(n)d dog", "po/format-mismatch"}, {"%(n)d cat", "po/format-mismatch"}},
         kHeader2 + "#, python-format\nmsgid \"%(n)d dog\"\nmsgstr \"%(n)d dog\"\n\n"
                    "#, python-format\nmsgid \"%(n)d cat\"\nmsgid_plural \"%(n)d cats\"\nmsgstr[0] \"%(n)d cat\"\n"
                    "msgstr[1] \"%(n)d cats\"\n"},
        {"format mismatch copies into translated and empty entries alike",
         kHeader2 + "#, python-format\nmsgid \"%(n)d dog\"\nmsgstr \"Hund\"\n\n"
                    "#, python-format\nmsgid \"%(n)d bird\"\nmsgstr \"\"\n\n"
                    "msgid \"%(n)d cow\"\nmsgid_plural \"%(n)d cows\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
         {{"%(n)d dog", "po/format-mismatch"},
          {"%(n)d bird", "po/format-mismatch"},
          {"%(n)d bird", "po/format-mismatch"},
          {"%(n)d bird", "po/missing-translation"},
          {"%(n)d cow", "po/format-mismatch"}},
         kHeader2 +
             "#, python-format\nmsgid \"%(n)d dog\"\nmsgstr \"%(n)d dog\"\n\n"
             "#, python-format\nmsgid \"%(n)d bird\"\nmsgstr \"%(n)d bird\"\n\n"
             "msgid \"%(n)d cow\"\nmsgid_plural \"%(n)d cows\"\nmsgstr[0] \"%(n)d cow\"\nmsgstr[1] \"%(n)d cows\"\n"},
        {"nothing to change",
         kHeader2 + "\n# a comment above the flags\n#, fuzzy\nmsgid \"Done\"\nmsgstr \"Fertig\"\n\n"
                    "msgid \"Plural\"\nmsgid_plural \"Plurals\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
         {{"Done", "po/missing-translation"},
          {"", "po/fuzzy", 8},  // the blank line
          {"", "po/fuzzy", 9},  // the comment above the flags line
          {"Done", "po/blank"},
          {"Done", "po/plural-count"},  // a singular entry
          {"Plural", "po/plural-count"}},
         std::nullopt},
        {"escaped msgid",
         kHeader2 + "msgid \"Say \\\"hi\\\"\\t\\\\ \\n\"\nmsgstr \"\"\n",
         {{"Say \"hi\"\t\\ \n", "po/missing-translation"}},
         kHeader2 + "msgid \"Say \\\"hi\\\"\\t\\\\ \\n\"\nmsgstr \"Say \\\"hi\\\"\\t\\\\ \\n\"\n"},
    };
}

// A finding on an entry that does not apply, such as a blank line, a comment, a singular entry for
// plural-count or an unfixable code, must produce no edit in any variant.
TEST(CatalogFixes, FixSafetyMatrix) {
    for (const FixCase& c : fix_cases()) {
        for (Variant variant : {Variant::Lf, Variant::Crlf, Variant::LfNoFinalNewline, Variant::CrlfNoFinalNewline}) {
            const std::string text = variant_of(c.text, variant);
            SCOPED_TRACE(std::string(c.name) + " (" + variant_name(variant) + ")");
            // The requests are built from the variant text, not from c.text, so that CRLF runs use
            // their own line numbers.
            auto fixed = fix_catalog_text(text, kPath, "de", "messages", requests_for(text, c.targets));
            // The outer result fails only when the catalog is refused; every fixture here loads.
            ASSERT_TRUE(fixed.has_value()) << fixed.error();
            if (!c.expected) {
                // An empty inner optional means "no edit at all", which differs from returning the
                // same text.
                EXPECT_EQ(*fixed, std::nullopt);
                continue;
            }
            ASSERT_TRUE(fixed->has_value());
            // The expected text gets the same variant, so CRLF endings and a missing final newline
            // must survive the fix.
            EXPECT_EQ(**fixed, variant_of(*c.expected, variant));
            // Each fixed catalog must still load, so no edit may leave a split string or a stray
            // flags line.
            EXPECT_TRUE(load_catalog_text(**fixed, kPath, "de", "messages").has_value());
        }
    }
}

// Findings use 0-based lines: 8 is msgid "a", below its flags line at 7, and 12 is msgid "b". The
// set includes an unknown code and a repeated copy request for "b", which must not add edits.
TEST(CatalogFixes, EditsFollowTheFindingsAndNeverOverlap) {
    const std::string text = kHeader2 +
                             "#, fuzzy\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\n\n"  // lines 7-10
                             "msgid \"b\"\nmsgstr \"\"\n";  // lines 12-13
    auto entries = load_catalog_text(text, kPath, "de", "messages");
    ASSERT_TRUE(entries.has_value());
    const std::vector<FixRequest> findings = {
        {12, "po/missing-translation"}, {8, "po/plural-count"},        {8, "po/unknown"}, {8, "po/fuzzy"},
        {8, "po/missing-translation"},  {12, "po/missing-translation"}};
    // Edits come back last in the file first: b's msgstr, then a's forms, then a's flags line, so
    // they never overlap.
    const std::vector<ByteTextEdit> edits = compute_fix_edits(text, *entries, findings);
    // b's copy; a's plural completion, replaced in place by a's copy; a's flags.
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].new_text, "msgstr \"b\"");
    // The plural completion and the copy on the same msgstr lines merge into one replacement that
    // writes every form, nplurals=2 here.
    EXPECT_EQ(edits[1].new_text, "msgstr[0] \"a\"\nmsgstr[1] \"as\"");
    // The empty replacement removes the whole "#, fuzzy" line with its LF, as the applied text
    // below shows.
    EXPECT_EQ(edits[2].new_text, "");
    auto applied = apply_text_edits(text, edits);
    ASSERT_TRUE(applied.has_value()) << applied.error();
    EXPECT_EQ(*applied, kHeader2 +
                            "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"a\"\nmsgstr[1] \"as\"\n\n"
                            "msgid \"b\"\nmsgstr \"b\"\n");
    // No findings, no edits.
    EXPECT_TRUE(compute_fix_edits(text, *entries, {}).empty());
}

TEST(CatalogFixes, RecordsOfAnotherTextChangeNothing) {
    // The records say "a" is untranslated, but the text has moved on: the
    // entry on that line is another one, or the same one translated meanwhile.
    const std::string old_text = kHeader2 + "msgid \"a\"\nmsgstr \"\"\n";
    auto old_entries = load_catalog_text(old_text, kPath, "de", "messages");
    ASSERT_TRUE(old_entries.has_value());
    const std::vector<FixRequest> findings = {{7, "po/missing-translation"}, {7, "po/format-mismatch"}};
    for (const std::string& text : {kHeader2 + "msgid \"b\"\nmsgstr \"\"\n", kHeader2 + "msgid \"a\"\nmsgstr \"x\"\n",
                                    kHeader2 + "msgctxt \"c\"\nmsgid \"a\"\nmsgstr \"\"\n"}) {
        // The fixer must check each record against the current text rather than trust the record's
        // line.
        EXPECT_TRUE(compute_fix_edits(text, *old_entries, findings).empty()) << text;
    }
}

TEST(CatalogFixes, FixCatalogTextRefusesWhatDoesNotLoad) {
    // The "\q" escape makes the catalog fail to load, so the fix must be refused, not applied.
    auto broken =
        fix_catalog_text("msgid \"a\"\nmsgstr \"\\q\"\n", kPath, "de", "messages", {{0, "po/missing-translation"}});
    ASSERT_FALSE(broken.has_value());
    // rfind(kPath, 0) == 0 tests that the error message starts with the path.
    EXPECT_EQ(broken.error().rfind(kPath, 0), 0u) << broken.error();
    // A lone 0xFF byte is not valid UTF-8, so this catalog must be refused too.
    auto not_utf8 = fix_catalog_text(kHeader2 + "msgid \"\xff\"\nmsgstr \"\"\n", kPath, "de", "messages",
                                     {{7, "po/missing-translation"}});
    EXPECT_FALSE(not_utf8.has_value());
}

TEST(CatalogFixes, FixableCodes) {
    // Four codes, with po/fuzzy first and po/missing-translation last.
    EXPECT_EQ(FIXABLE_CODES.size(), 4u);
    EXPECT_EQ(FIXABLE_CODES[0], "po/fuzzy");
    EXPECT_EQ(FIXABLE_CODES[3], "po/missing-translation");
    EXPECT_TRUE(is_fixable_code("po/plural-count"));
    // Matching is case-sensitive: the upper-case spelling is not fixable.
    EXPECT_FALSE(is_fixable_code("PO/FUZZY"));
    // po/blank is reported by the check command but has no fix, matching the no-op case in the
    // matrix.
    EXPECT_FALSE(is_fixable_code("po/blank"));
}

}  // namespace
}  // namespace vorlane
