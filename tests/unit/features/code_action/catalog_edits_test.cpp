/*
 * Tests the catalog code-action edits and the helpers they rely on. These include line splitting
 * with kept line breaks, finding the PO block that holds a line, pairing a block with its parsed
 * entry, and reading nplurals from the header. Each edit case builds a catalog text and locates
 * the block through split_catalog_lines, scan_po_blocks and block_at_line. It then applies the
 * returned ByteTextEdit with apply_text_edits and compares the whole resulting text. Every edit
 * case runs once with LF and once with CRLF, so each edit must write the break the text already
 * uses.
 */
#include "features/code_action/catalog_edits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "features/catalog_text/catalog_lines.h"
#include "test_support/catalog_entries.h"
#include "util/po_edit.h"

namespace vorlane {
namespace {

// The text after applying one optional edit; none when there is no edit.
std::optional<std::string> applied(const std::string& text, const std::optional<ByteTextEdit>& edit) {
    // No edit maps to nullopt so it can equal an expected nullopt; a failed apply also yields
    // nullopt, after recording a test failure.
    if (!edit) return std::nullopt;
    auto result = apply_text_edits(text, {*edit});
    EXPECT_TRUE(result.has_value()) << result.error();
    return result ? std::optional<std::string>(*result) : std::nullopt;
}

// Puts '\r' before every '\n' and leaves any existing '\r' in place, so "a\r\n" would become
// "a\r\r\n"; inputs here use bare '\n' only.
std::string crlf(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The block holding the first line that begins with `marker`.
PoBlock block_of(const std::string& text, const std::string& marker) {
    // Matches by prefix, so marker "msgid" stops at the first msgid line, never at a later
    // msgid_plural. If the marker is missing or no block holds the line, the failure is recorded
    // and an empty PoBlock is returned.
    CatalogLines lines = split_catalog_lines(text);
    for (std::uint32_t i = 0; i < lines.size(); ++i) {
        if (lines.line(i).substr(0, marker.size()) == marker) {
            auto block = block_at_line(scan_po_blocks(text), i);
            EXPECT_TRUE(block.has_value()) << marker;
            return block.value_or(PoBlock{});
        }
    }
    ADD_FAILURE() << "no line " << marker;
    return {};
}

CatalogEntry entry(std::string msgid, std::optional<std::string> plural = std::nullopt) {
    CatalogEntry e;
    e.msgid = std::move(msgid);
    e.msgid_plural = std::move(plural);
    return e;
}

TEST(CatalogLines, SplitKeepsEachLineBreak) {
    CatalogLines lines = split_catalog_lines("a\r\nbc\nd");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.line(0), "a");
    EXPECT_EQ(lines.length(0), 1u);
    EXPECT_EQ(lines.break_of(0), "\r\n");
    EXPECT_EQ(lines.break_of(1), "\n");
    // The last line has no break of its own: the text's first break stands in.
    EXPECT_EQ(lines.break_of(2), "\r\n");
    // An index past the end reads as length 0, not an error. A final break does not start an empty
    // extra line, and an empty text has no lines.
    EXPECT_EQ(lines.length(7), 0u);
    EXPECT_EQ(split_catalog_lines("x\n").size(), 1u);
    EXPECT_EQ(split_catalog_lines("").size(), 0u);
    // A text with no break at all falls back to "\n".
    EXPECT_EQ(split_catalog_lines("x").break_of(0), "\n");
}

TEST(CatalogEdits, BlockAtLineHoldsCommentsBelowTheFlagsOnly) {
    const std::string text =
        "# above the flags\n"  // 0
        "#, fuzzy\n"  // 1
        "#. extracted\n"  // 2
        "#: app.py:3\n"  // 3
        "msgid \"a\"\n"  // 4
        "msgstr \"\"\n"  // 5
        "\"more\"\n"  // 6
        "\n"  // 7
        "msgid \"b\"\n"  // 8
        "msgstr \"\"\n";  // 9
    const std::vector<PoBlock> blocks = scan_po_blocks(text);
    const struct {
        std::uint32_t line;
        std::optional<std::uint32_t> msgid_line;
    } cases[] = {{0, std::nullopt}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {6, 4}, {7, std::nullopt}, {8, 8}, {9, 8},
                 {10, std::nullopt}};
    for (const auto& c : cases) {
        auto block = block_at_line(blocks, c.line);
        EXPECT_EQ(block ? std::optional<std::uint32_t>(block->msgid_line) : std::nullopt, c.msgid_line)
            << "line " << c.line;
    }
}

// An entry's line sits one above the block's msgid_line: 4 pairs with 5. When two entries match,
// the first in the given order wins: "first" from the vector, "second" from the reversed pointer
// list.
TEST(CatalogEdits, EntryForBlockMatchesTheMsgidLine) {
    PoBlock block;
    block.msgid_line = 4;
    std::vector<CatalogEntry> entries(3);
    entries[0].msgid = "unknown line";
    entries[0].line = 0;
    entries[1].msgid = "first";
    entries[1].line = 5;
    entries[2].msgid = "second";
    entries[2].line = 5;
    ASSERT_NE(entry_for_block(entries, block), nullptr);
    EXPECT_EQ(entry_for_block(entries, block)->msgid, "first");
    std::vector<const CatalogEntry*> refs{&entries[2], &entries[1]};
    EXPECT_EQ(entry_for_block(refs, block)->msgid, "second");
    block.msgid_line = 0xFFFFFFFFu;  // never matches an entry whose line is 0
    EXPECT_EQ(entry_for_block(entries, block), nullptr);
}

// The header lambda leaves msgid unset and fills msgstr, so it reads as the header, unlike
// entry("a"). Accepted counts run from 0 to 20; 21 or more reads as unknown.
TEST(CatalogEdits, CatalogNpluralsFromTheFirstHeader) {
    auto header = [](std::string text) {
        CatalogEntry e;
        e.msgstr = {std::move(text)};
        return e;
    };
    CatalogEntry formless;
    const struct {
        const char* name;
        std::vector<CatalogEntry> entries;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {"no header", {entry("a")}, std::nullopt},
        {"no Plural-Forms", {header("Language: de\n")}, std::nullopt},
        {"two forms", {entry("a"), header("Language: de\nPlural-Forms: nplurals=2; plural=(n != 1);\n")}, 2},
        {"zero", {header("Plural-Forms: nplurals=0; plural=0;\n")}, 0},
        {"twenty", {header("Plural-Forms: nplurals=20; plural=0;\n")}, 20},
        {"above twenty counts as unknown", {header("Plural-Forms: nplurals=21; plural=0;\n")}, std::nullopt},
        {"huge", {header("Plural-Forms: nplurals=1000000; plural=0;\n")}, std::nullopt},
        {"header without a form stops the search", {formless, header("Plural-Forms: nplurals=2;\n")}, std::nullopt},
        {"the first header decides", {header("Language: de\n"), header("Plural-Forms: nplurals=2;\n")}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(catalog_nplurals(c.entries), c.expected) << c.name;
}

// The fixes read the header the checks read: an obsolete empty msgid before
// the real header is not it.
TEST(CatalogEdits, AnObsoleteHeaderBeforeTheRealOneIsSkipped) {
    // The obsolete entry comes first with an empty msgstr; both catalog_nplurals and
    // catalog_plurals must pass it over and read nplurals=1 from the second entry.
    std::vector<CatalogEntry> entries(2);
    entries[0].msgstr = {""};
    entries[0].obsolete = true;
    entries[1].msgstr = {"Plural-Forms: nplurals=1; plural=0;\n"};
    EXPECT_EQ(catalog_nplurals(entries), 1u);
    const CatalogPlurals plurals = catalog_plurals(entry_pointers(entries));
    EXPECT_EQ(plurals.nplurals, 1u);
    EXPECT_EQ(plurals.sources.singular_form, std::nullopt);
}

// Removing fuzzy rewrites the remaining flags joined by ", ", keeping empty items, so
// "#,fuzzy,,c-format" becomes "#, , c-format". When fuzzy was the only flag, the whole line goes
// with its break. Without a fuzzy flag there is no edit.
TEST(CatalogEdits, RemoveFuzzy) {
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> expected;
    } cases[] = {
        {"fuzzy first", "#, fuzzy, python-format\nmsgid \"a\"\nmsgstr \"b\"\n",
         "#, python-format\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"only fuzzy: the line goes", "#: x.py:1\n#, fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n",
         "#: x.py:1\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"empty item survives", "#,fuzzy,,c-format\nmsgid \"a\"\nmsgstr \"b\"\n",
         "#, , c-format\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"trailing comma", "#, fuzzy,\nmsgid \"a\"\nmsgstr \"b\"\n", "#, \nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"fuzzy last", "#, c-format, fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n", "#, c-format\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"flags above msgctxt", "#, fuzzy\nmsgctxt \"c\"\nmsgid \"a\"\nmsgstr \"b\"\n",
         "msgctxt \"c\"\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"no fuzzy on the line", "#, python-format\nmsgid \"a\"\nmsgstr \"b\"\n", std::nullopt},
        {"no flags line", "#: x.py:1\nmsgid \"a\"\nmsgstr \"b\"\n", std::nullopt},
        {"bare flags line", "#,\nmsgid \"a\"\nmsgstr \"b\"\n", std::nullopt},
    };
    for (const auto& c : cases) {
        for (bool with_crlf : {false, true}) {
            const std::string text = with_crlf ? crlf(c.text) : c.text;
            auto expected = c.expected;
            if (with_crlf && expected) expected = crlf(*expected);
            auto edit = remove_fuzzy_edit(block_of(text, "msgid"), split_catalog_lines(text));
            EXPECT_EQ(applied(text, edit), expected) << c.name << (with_crlf ? " (CRLF)" : "");
        }
    }
}

// Always returns an edit. fuzzy goes first in an existing flags line, or on a new line above the
// first line of the block. With msgctxt, that line is the msgctxt line, and a blank line before it
// stays in place.
TEST(CatalogEdits, MarkFuzzy) {
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"existing flags", "#, python-format\nmsgid \"a\"\nmsgstr \"b\"\n",
         "#, fuzzy, python-format\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"bare flags line", "#,\nmsgid \"a\"\nmsgstr \"b\"\n", "#, fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"no flags line", "#: x.py:1\nmsgid \"a\"\nmsgstr \"b\"\n", "#: x.py:1\n#, fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"msgctxt: above it, never between it and msgid", "\nmsgctxt \"c\"\nmsgid \"a\"\nmsgstr \"b\"\n",
         "\n#, fuzzy\nmsgctxt \"c\"\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"msgctxt on several lines", "msgctxt \"\"\n\"c\"\nmsgid \"a\"\nmsgstr \"b\"\n",
         "#, fuzzy\nmsgctxt \"\"\n\"c\"\nmsgid \"a\"\nmsgstr \"b\"\n"},
        {"flags above msgctxt", "#, c-format\nmsgctxt \"c\"\nmsgid \"a\"\nmsgstr \"b\"\n",
         "#, fuzzy, c-format\nmsgctxt \"c\"\nmsgid \"a\"\nmsgstr \"b\"\n"},
    };
    for (const auto& c : cases) {
        for (bool with_crlf : {false, true}) {
            const std::string text = with_crlf ? crlf(c.text) : c.text;
            const std::string expected = with_crlf ? crlf(c.expected) : c.expected;
            ByteTextEdit edit = mark_fuzzy_edit(block_of(text, "msgid"), split_catalog_lines(text));
            EXPECT_EQ(applied(text, edit), expected) << c.name << (with_crlf ? " (CRLF)" : "");
        }
    }
}

// The plural count comes from the case, with no header sources. msgstr[0] gets msgid and every
// later form gets msgid_plural. With a count, exactly that many forms are written, extras are
// dropped, and 0 still writes one. Without a count, or with one above the limit, as many forms as
// the block already has are written.
TEST(CatalogEdits, CopyMsgid) {
    const struct {
        const char* name;
        std::string text;
        CatalogEntry entry;
        std::optional<std::uint32_t> nplurals;
        std::string expected;
    } cases[] = {
        {"singular", "msgid \"a\"\nmsgstr \"\"\n\nmsgid \"z\"\nmsgstr \"\"\n", entry("a"), 2,
         "msgid \"a\"\nmsgstr \"a\"\n\nmsgid \"z\"\nmsgstr \"\"\n"},
        {"continuation lines replaced", "msgid \"a\"\nmsgstr \"\"\n\"x\"\n\"y\"\n#: next\n", entry("a"), std::nullopt,
         "msgid \"a\"\nmsgstr \"a\"\n#: next\n"},
        {"escapes; a CR is written as it is", "msgid \"q\"\nmsgstr \"\"\n", entry("say \"hi\"\\\t\n\r"), std::nullopt,
         "msgid \"q\"\nmsgstr \"say \\\"hi\\\"\\\\\\t\\n\r\"\n"},
        {"plural with the header's count", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
         entry("a", "as"), 3,
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"a\"\nmsgstr[1] \"as\"\nmsgstr[2] \"as\"\n"},
        {"plural without a count: as many as written",
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n", entry("a", "as"), std::nullopt,
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"a\"\nmsgstr[1] \"as\"\n"},
        {"plural with a count of 0: one form", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
         entry("a", "as"), 0, "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"a\"\n"},
        {"plural with more forms than the count",
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\nmsgstr[1] \"y\"\nmsgstr[2] \"z\"\n", entry("a", "as"), 2,
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"a\"\nmsgstr[1] \"as\"\n"},
        {"a count above the limit is not believed", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"\n",
         entry("a", "as"), 1000000, "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"a\"\n"},
        {"no final newline", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"", entry("a", "as"), 2,
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"a\"\nmsgstr[1] \"as\""},
    };
    for (const auto& c : cases) {
        for (bool with_crlf : {false, true}) {
            const std::string text = with_crlf ? crlf(c.text) : c.text;
            const std::string expected = with_crlf ? crlf(c.expected) : c.expected;
            // The case whose msgid holds a raw CR runs with LF breaks only.
            if (with_crlf && c.entry.msgid.find('\r') != std::string::npos) continue;
            ByteTextEdit edit = copy_msgid_edit(block_of(text, "msgid"), c.entry, split_catalog_lines(text),
                                                CatalogPlurals{c.nplurals, {}});
            EXPECT_EQ(applied(text, edit), expected) << c.name << (with_crlf ? " (CRLF)" : "");
        }
    }
}

// Empty forms are appended after the last msgstr, including its continuation line "y", and before
// the blank line. added counts them, here 4 - 2 = 2. There is no edit when the forms already reach
// the count, when the count exceeds the limit (21), or when the entry is singular.
TEST(CatalogEdits, MissingPluralForms) {
    const std::string two =
        "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\nmsgstr[1] \"\"\n\"y\"\n\nmsgid \"b\"\nmsgstr \"\"\n";
    const struct {
        const char* name;
        std::string text;
        std::uint32_t nplurals;
        std::optional<std::string> expected;
        std::uint32_t added;
    } cases[] = {
        {"two of four", two, 4,
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\nmsgstr[1] \"\"\n\"y\"\nmsgstr[2] \"\"\nmsgstr[3] \"\"\n\n"
         "msgid \"b\"\nmsgstr \"\"\n",
         2},
        {"enough forms", two, 2, std::nullopt, 0},
        {"more forms than the count", two, 1, std::nullopt, 0},
        {"a count above the limit", two, 21, std::nullopt, 0},
        {"singular entry never gets indexed forms", "msgid \"b\"\nmsgstr \"\"\n", 3, std::nullopt, 0},
        {"no final newline", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"", 2,
         "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"x\"\nmsgstr[1] \"\"", 1},
    };
    for (const auto& c : cases) {
        for (bool with_crlf : {false, true}) {
            const std::string text = with_crlf ? crlf(c.text) : c.text;
            auto expected = c.expected;
            if (with_crlf && expected) expected = crlf(*expected);
            auto plural = missing_plural_forms_edit(block_of(text, "msgid"), split_catalog_lines(text), c.nplurals);
            EXPECT_EQ(applied(text, plural ? std::optional<ByteTextEdit>(plural->edit) : std::nullopt), expected)
                << c.name << (with_crlf ? " (CRLF)" : "");
            if (plural) {
                EXPECT_EQ(plural->added, c.added) << c.name;
            }
        }
    }
}

TEST(CatalogEdits, BulkCopyOneEditPerPair) {
    const std::string text = "msgid \"a\"\nmsgstr \"\"\n\nmsgid \"b\"\nmsgstr \"\"\n\nmsgid \"c\"\nmsgstr \"\"\n";
    CatalogEntry a = entry("a"), c = entry("c");
    const std::vector<std::pair<PoBlock, const CatalogEntry*>> pairs{{block_of(text, "msgid \"c\""), &c},
                                                                     {block_of(text, "msgid \"a\""), &a}};
    const std::vector<ByteTextEdit> edits = bulk_copy_msgid_edits(pairs, split_catalog_lines(text), CatalogPlurals{});
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].range.start.line, 7u);
    auto result = apply_text_edits(text, edits);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "msgid \"a\"\nmsgstr \"a\"\n\nmsgid \"b\"\nmsgstr \"\"\n\nmsgid \"c\"\nmsgstr \"c\"\n");
}

}  // namespace
}  // namespace vorlane
