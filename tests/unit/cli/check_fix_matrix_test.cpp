/*
 * Drives compute_fix_edits end to end. Each catalog text is loaded into entries, edits are
 * computed for a list of (line, code) requests and applied with apply_text_edits, and the result
 * must load again and equal the expected file byte for byte. The same matrix reruns with CRLF line
 * ends. Two more tests check how Plural-Forms sets the number of forms written, and that entry
 * records which no longer match the text produce no edits.
 */
#include "features/code_action/catalog_fixes.h"

// The fixes `check --fix` applies, end to end over catalog texts: each case
// gives the whole file before and after, so untargeted bytes are checked too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/loader.h"
#include "test_support/catalog_entries.h"
#include "util/po_edit.h"

namespace vorlane {
namespace {

constexpr std::string_view kHeader2 =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
    "\n";

// Turns every LF into CRLF. It is applied to both input and expected text, so each matrix case
// also runs with CRLF.
std::string with_crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::vector<CatalogEntry> load(std::string_view text) {
    // The path, locale and domain are fixed. On a load failure the test is marked failed and an
    // empty list is returned, so the caller keeps going.
    auto entries = load_catalog_text(text, "/p/locales/de/LC_MESSAGES/messages.po", "de", "messages");
    EXPECT_TRUE(entries.has_value()) << (entries ? "" : entries.error().message());
    return entries ? *entries : std::vector<CatalogEntry>{};
}

// Runs the fixes over `text` and applies them; the result must still load.
std::string fixed(std::string_view text, const std::vector<FixRequest>& findings) {
    const std::vector<CatalogEntry> entries = load(text);
    const std::vector<ByteTextEdit> edits = compute_fix_edits(text, entry_pointers(entries), findings);
    auto applied = apply_text_edits(text, edits);
    EXPECT_TRUE(applied.has_value()) << (applied ? "" : applied.error());
    // On failure the input comes back unchanged, so the case also fails its comparison.
    if (!applied) return std::string(text);
    // Reloading under another path checks that the output is still loadable PO, not only that it
    // equals the expected text.
    EXPECT_TRUE(load_catalog_text(*applied, "/p/x.po", "de", "messages").has_value()) << *applied;
    return *applied;
}

struct FixCase {
    std::string name;
    std::string text;
    std::vector<FixRequest> findings;
    std::string expected;
};

// Each case names what it guards; `expected` is the whole file after --fix,
// so every untargeted byte is checked too.
std::vector<FixCase> fix_matrix() {
    const std::string h(kHeader2);
    // A request names an entry by the zero-based line of its msgid. After kHeader2, that is 5 for
    // a bare entry and 6 with one comment line above. Rewritten flag lines keep the other flags
    // joined by ", ", even an empty one. A copy puts msgid into msgstr[0] and msgid_plural into
    // the remaining forms, up to nplurals. Format mismatch overwrites a translation with the
    // source, but missing-translation leaves a plural entry alone once any form has text.
    // Duplicated keys, indented continuations and lines off any entry's msgid change nothing.
    return {
        {"fuzzy with other flags",
         h + "#, fuzzy, python-format\nmsgid \"A %s\"\nmsgstr \"B %s\"\n",
         {{6, "po/fuzzy"}},
         h + "#, python-format\nmsgid \"A %s\"\nmsgstr \"B %s\"\n"},
        {"fuzzy alone drops the line",
         h + "#: a.py:1\n#, fuzzy\nmsgid \"A\"\nmsgstr \"B\"\n\nmsgid \"C\"\nmsgstr \"\"\n",
         {{7, "po/fuzzy"}},
         h + "#: a.py:1\nmsgid \"A\"\nmsgstr \"B\"\n\nmsgid \"C\"\nmsgstr \"\"\n"},
        {"empty flag survives",
         h + "#,fuzzy,,c-format\nmsgid \"A\"\nmsgstr \"B\"\n",
         {{6, "po/fuzzy"}},
         h + "#, , c-format\nmsgid \"A\"\nmsgstr \"B\"\n"},
        {"fuzzy above a one-line msgctxt",
         h + "#, fuzzy\nmsgctxt \"menu\"\nmsgid \"A\"\nmsgstr \"B\"\n",
         {{7, "po/fuzzy"}},
         h + "msgctxt \"menu\"\nmsgid \"A\"\nmsgstr \"B\"\n"},
        {"fuzzy above a multi-line msgctxt",
         h + "#, fuzzy\nmsgctxt \"\"\n\"menu \"\n\"bar\"\nmsgid \"A\"\nmsgstr \"B\"\n",
         {{9, "po/fuzzy"}},
         h + "msgctxt \"\"\n\"menu \"\n\"bar\"\nmsgid \"A\"\nmsgstr \"B\"\n"},
        {"copy into an empty msgstr",
         h + "msgid \"Say \\\"hi\\\"\\t\\\\\"\nmsgstr \"\"\n\nmsgid \"B\"\nmsgstr \"\"\n",
         {{5, "po/missing-translation"}},
         h + "msgid \"Say \\\"hi\\\"\\t\\\\\"\nmsgstr \"Say \\\"hi\\\"\\t\\\\\"\n\nmsgid \"B\"\nmsgstr \"\"\n"},
        {"copy spans continuation lines",
         h + "msgid \"\"\n\"long \"\n\"text\"\nmsgstr \"\"\n\"\"\n",
         {{5, "po/missing-translation"}},
         h + "msgid \"\"\n\"long \"\n\"text\"\nmsgstr \"long text\"\n"},
        {"missing translation never copies over a form in the text",
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"\"\nmsgstr[1] \"Viele\"\n",
         {{5, "po/missing-translation"}},
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"\"\nmsgstr[1] \"Viele\"\n"},
        {"format mismatch replaces a translation by the source; the plural completion merges into it",
         h + "msgid \"%d One\"\nmsgid_plural \"%d Many\"\nmsgstr[0] \"Eins\"\n",
         {{5, "po/plural-count"}, {5, "po/format-mismatch"}},
         h + "msgid \"%d One\"\nmsgid_plural \"%d Many\"\nmsgstr[0] \"%d One\"\nmsgstr[1] \"%d Many\"\n"},
        {"format mismatch replaces a singular translation by the source",
         h + "msgid \"%(n)s left\"\nmsgstr \"%(m)s übrig\"\n",
         {{5, "po/format-mismatch"}},
         h + "msgid \"%(n)s left\"\nmsgstr \"%(n)s left\"\n"},
        {"format mismatch copies into an empty msgstr",
         h + "msgid \"A %s\"\nmsgstr \"\"\n",
         {{5, "po/format-mismatch"}},
         h + "msgid \"A %s\"\nmsgstr \"A %s\"\n"},
        {"plural copy uses nplurals",
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"\"\n",
         {{5, "po/missing-translation"}},
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"One\"\nmsgstr[1] \"Many\"\n"},
        {"missing plural forms appended",
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"Eins\"\n",
         {{5, "po/plural-count"}},
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"Eins\"\nmsgstr[1] \"\"\n"},
        {"more forms than nplurals are left alone",
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"a\"\nmsgstr[1] \"b\"\nmsgstr[2] \"c\"\n",
         {{5, "po/plural-count"}},
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"a\"\nmsgstr[1] \"b\"\nmsgstr[2] \"c\"\n"},
        {"plural append merged into a copy",
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"\"\n",
         {{5, "po/plural-count"}, {5, "po/missing-translation"}, {5, "po/missing-translation"}},
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"One\"\nmsgstr[1] \"Many\"\n"},
        {"fuzzy and plural count on one entry",
         h + "#, fuzzy\nmsgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"Eins\"\n",
         {{6, "po/fuzzy"}, {6, "po/plural-count"}},
         h + "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"Eins\"\nmsgstr[1] \"\"\n"},
        {"duplicated key gets no content fix",
         h + "msgid \"A\"\nmsgstr \"Translated\"\n\nmsgid \"A\"\nmsgstr \"\"\n",
         {{5, "po/missing-translation"}, {8, "po/missing-translation"}},
         h + "msgid \"A\"\nmsgstr \"Translated\"\n\nmsgid \"A\"\nmsgstr \"\"\n"},
        {"indented continuation after msgstr blocks the edit",
         h + "msgid \"A\"\nmsgstr \"\"\n   \"x\"\n",
         {{5, "po/missing-translation"}},
         h + "msgid \"A\"\nmsgstr \"\"\n   \"x\"\n"},
        {"obsolete entries and lines between entries are untouched",
         h + "#, fuzzy\nmsgid \"A\"\nmsgstr \"B\"\n\n#~ #, fuzzy\n#~ msgid \"Old\"\n#~ msgstr \"\"\n",
         {{8, "po/fuzzy"}, {10, "po/missing-translation"}, {9, "po/fuzzy"}},
         h + "#, fuzzy\nmsgid \"A\"\nmsgstr \"B\"\n\n#~ #, fuzzy\n#~ msgid \"Old\"\n#~ msgstr \"\"\n"},
        {"no final newline",
         h + "#, fuzzy\nmsgid \"A\"\nmsgstr \"\"",
         {{6, "po/fuzzy"}, {6, "po/missing-translation"}},
         h + "msgid \"A\"\nmsgstr \"A\""},
        {"codes that are not fixable",
         h + "#, fuzzy\nmsgid \"A\"\nmsgstr \"\"\n",
         {{6, "po/blank"}, {6, "po/unchanged"}},
         h + "#, fuzzy\nmsgid \"A\"\nmsgstr \"\"\n"},
    };
}

TEST(CheckFixMatrix, FixMatrix) {
    for (const FixCase& c : fix_matrix()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixed(c.text, c.findings), c.expected);
    }
}

// New lines must use CRLF too, and every other byte must stay as it was.
TEST(CheckFixMatrix, FixMatrixKeepsCrlf) {
    for (const FixCase& c : fix_matrix()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fixed(with_crlf(c.text), c.findings), with_crlf(c.expected));
    }
}

// An entry with three empty forms is copied under four different headers. The header alone decides
// how many msgstr[N] lines the copy writes.
TEST(CheckFixMatrix, PluralCountDependsOnTheHeader) {
    const std::string entry = "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\nmsgstr[2] \"\"\n";
    struct Case {
        std::string header;
        std::string copied;  // msgstr lines after a copy
    };
    // Every form after the first takes msgid_plural, so forms 1 and 2 both read "Many". When the
    // count is absent or treated as unknown, the entry's existing three forms are kept.
    const std::string three = "msgstr[0] \"One\"\nmsgstr[1] \"Many\"\nmsgstr[2] \"Many\"\n";
    for (const Case& c : std::vector<Case>{
             {"", three},  // Plural-Forms absent
             {"\"Plural-Forms: nplurals=0; plural=0;\\n\"\n", "msgstr[0] \"One\"\n"},  // 0 still writes one
             {"\"Plural-Forms: nplurals=1000000; plural=(n != 1);\\n\"\n", three},  // huge counts as unknown
             // The one form serves every count: it takes the plural.
             {"\"Plural-Forms: nplurals=1; plural=0;\\n\"\n", "msgstr[0] \"Many\"\n"},
         }) {
        SCOPED_TRACE(c.header);
        const std::string head =
            "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n" + c.header + "\n";
        const std::uint32_t line = c.header.empty() ? 4 : 5;  // the msgid line
        EXPECT_EQ(fixed(head + entry, {{line, "po/missing-translation"}, {line, "po/plural-count"}}),
                  head + "msgid \"One\"\nmsgid_plural \"Many\"\n" + c.copied);
    }
    // With the count unknown, a plural-count request on its own has nothing to fill up to and
    // leaves the entry as written.
    const std::string huge = "msgid \"\"\nmsgstr \"\"\n\"Plural-Forms: nplurals=1000000; plural=0;\\n\"\n\n";
    EXPECT_EQ(fixed(huge + "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"x\"\n", {{4, "po/plural-count"}}),
              huge + "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"x\"\n");
}

TEST(CheckFixMatrix, EntryMustMatchItsBlock) {
    const std::string text = std::string(kHeader2) + "msgid \"A\"\nmsgstr \"\"\n";
    std::vector<CatalogEntry> entries = load(text);
    ASSERT_EQ(entries.size(), 2u);
    // A record whose text differs from the file (a stale load) is not trusted.
    entries[1].msgid = "Other";
    EXPECT_THAT(compute_fix_edits(text, entry_pointers(entries), {{5, "po/missing-translation"}}),
                ::testing::IsEmpty());
    entries[1].msgid = "A";
    entries[1].line = 0;
    EXPECT_THAT(compute_fix_edits(text, entry_pointers(entries), {{5, "po/missing-translation"}}),
                ::testing::IsEmpty());
}

}  // namespace
}  // namespace vorlane
