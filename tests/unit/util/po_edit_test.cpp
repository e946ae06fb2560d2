/*
 * Tests the PO editing helpers: apply_text_edits, which applies edits given as zero-based lines
 * and byte columns or returns an error, and scan_po_blocks, which reports the lines of each
 * entry's flags, msgctxt, msgid and msgstr parts. It also covers the string helpers for escaping,
 * Plural-Forms headers, fuzzy flags and plural msgstr lines. The edit and block helpers build
 * expected values, and PrintTo lets gtest print a PoBlock when a check fails.
 */
#include "util/po_edit.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <ostream>
#include <string>
#include <vector>

namespace vorlane {

// gtest finds PrintTo through argument-dependent lookup, so it sits in vorlane beside PoBlock,
// outside the anonymous namespace; an unset line prints as "-".
void PrintTo(const PoBlock& b, std::ostream* os) {
    auto opt = [](const std::optional<std::uint32_t>& v) { return v ? std::to_string(*v) : std::string("-"); };
    *os << fmt::format("{{flags {} ctxt {} plural {} count {} first {} msgid {} msgstr {}..{}}}", opt(b.flags_line),
                       opt(b.msgctxt_line), opt(b.plural_line), b.msgstr_count, b.first_line, b.msgid_line,
                       b.msgstr_first_line, b.msgstr_last_line);
}

namespace {

ByteTextEdit edit(std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2, std::string text) {
    return ByteTextEdit{ByteRange{BytePosition{l1, c1}, BytePosition{l2, c2}}, std::move(text)};
}

// first_line is the flags line when there is one, else the msgid line; cases with a msgctxt or
// plural forms set those fields afterwards.
PoBlock block(std::optional<std::uint32_t> flags, std::uint32_t msgid, std::uint32_t first_str, std::uint32_t last_str,
              std::uint64_t count = 1) {
    PoBlock b;
    b.flags_line = flags;
    b.msgid_line = msgid;
    b.first_line = flags.value_or(msgid);
    b.msgstr_first_line = first_str;
    b.msgstr_last_line = last_str;
    b.msgstr_count = count;
    return b;
}

TEST(PoEdit, ApplyTextEditsTable) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ByteTextEdit> edits;
        std::string expected;
    };
    // In "hello\nworld\n", edit(1, 0, 1, 5) covers "world", since lines count from zero. Columns
    // past a line's end clamp before its LF, and lines past the text clamp to its end. Inserts at
    // one point stand in reverse of the order given, and an insert at a replacement's start or end
    // is kept beside it.
    const std::vector<Case> cases = {
        {"no edits copies", "abc\n", {}, "abc\n"},
        {"replace inside a line", "hello\nworld\n", {edit(1, 0, 1, 5, "there")}, "hello\nthere\n"},
        {"past the end of the line clamps before LF", "ab\ncd\n", {edit(0, 1, 0, 99, "X")}, "aX\ncd\n"},
        // The end of a CRLF line lies after its CR: the CR is replaced too.
        {"end of line on CRLF", "ab\r\ncd\r\n", {edit(0, 0, 0, kEndOfLine, "xyz")}, "xyz\ncd\r\n"},
        {"CRLF line by its length", "ab\r\ncd\r\n", {edit(1, 0, 1, 2, "xyz")}, "ab\r\nxyz\r\n"},
        {"line past the text inserts at the end", "ab\n", {edit(7, 3, 9, 0, "tail")}, "ab\ntail"},
        {"removing a whole line", "0\n1\n2\n3\n4\n5\n6\n", {edit(5, 0, 6, 0, "")}, "0\n1\n2\n3\n4\n6\n"},
        {"two inserts at one point: the second given stands first",
         "ab",
         {edit(0, 1, 0, 1, "1"), edit(0, 1, 0, 1, "2")},
         "a21b"},
        {"replacement then insert at its start", "abcd", {edit(0, 1, 0, 3, "X"), edit(0, 1, 0, 1, "i")}, "aiXd"},
        {"insert at the end of a replacement", "abcd", {edit(0, 1, 0, 3, "X"), edit(0, 3, 0, 3, "+")}, "aX+d"},
        {"edits in any order",
         "abcdef",
         {edit(0, 4, 0, 5, "E"), edit(0, 0, 0, 1, "A"), edit(0, 2, 0, 3, "C")},
         "AbCdEf"},
        {"multi-byte characters", "äö\n", {edit(0, 2, 0, 4, "o")}, "äo\n"},
        {"empty text", "", {edit(0, 0, 0, 0, "x")}, "x"},
    };
    for (const auto& c : cases) {
        auto result = apply_text_edits(c.text, c.edits);
        ASSERT_TRUE(result) << c.name << ": " << result.error();
        EXPECT_EQ(*result, c.expected) << c.name;
    }
}

TEST(PoEdit, ApplyTextEditsRefusesBadEdits) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ByteTextEdit> edits;
    };
    // Refused sets: overlapping ranges, an insert strictly inside a replacement, a replacement
    // given after an insert at its start, two replacements with one start, reversed ranges, a
    // column inside a multi-byte character, and a start past the text with an end at its
    // beginning.
    const std::vector<Case> cases = {
        {"overlapping ranges", "abcdef", {edit(0, 0, 0, 3, "x"), edit(0, 2, 0, 4, "y")}},
        {"insert inside a replacement", "abcdef", {edit(0, 0, 0, 3, "x"), edit(0, 1, 0, 1, "y")}},
        {"replacement after an insert at one point", "abcdef", {edit(0, 1, 0, 1, "y"), edit(0, 1, 0, 3, "x")}},
        {"two replacements at one start", "abcdef", {edit(0, 1, 0, 2, "y"), edit(0, 1, 0, 3, "x")}},
        {"end before start", "abcdef", {edit(0, 4, 0, 2, "x")}},
        {"end before start across lines", "ab\ncd\n", {edit(1, 0, 0, 1, "x")}},
        {"inside a UTF-8 character", "äö", {edit(0, 1, 0, 2, "x")}},
        {"start past the text, end at its beginning", "a\n", {edit(4294967295u, 4294967295u, 0, 0, "x")}},
    };
    for (const auto& c : cases) {
        auto result = apply_text_edits(c.text, c.edits);
        EXPECT_FALSE(result) << c.name;
    }
}

TEST(PoEdit, ScanPoBlocksTable) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<PoBlock> expected;
    };
    PoBlock with_ctxt = block(0, 3, 4, 4);
    with_ctxt.msgctxt_line = 1;
    PoBlock ctxt_no_flags = block(std::nullopt, 2, 3, 3);
    ctxt_no_flags.msgctxt_line = 1;
    ctxt_no_flags.first_line = 1;
    // The msgid is on 0 with a continuation, msgid_plural on 2, msgstr[0] on 3 and msgstr[1] on 5
    // with continuations up to 7. The blank line ends the run, and the trailing msgid "q" has no
    // msgstr, so it gives no block.
    PoBlock plural = block(std::nullopt, 0, 3, 7, 2);
    plural.has_plural = true;
    plural.plural_line = 2;
    // The flags search walks up past comment lines but stops at a blank or whitespace-only line. A
    // msgid with no msgstr after it gives no block and scanning goes on. Lines starting with "#~"
    // or with spaces start nothing.
    const std::vector<Case> cases = {
        {"header and one entry",
         "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\n#, fuzzy\nmsgid \"a\"\nmsgstr \"b\"\n",
         {block(std::nullopt, 0, 1, 2), block(4, 5, 6, 6)}},
        {"flags search crosses comments",
         "#, c-format\n#. note\n#: a.py:1\nmsgid \"a\"\nmsgstr \"\"\n",
         {block(0, 3, 4, 4)}},
        {"but not a blank line", "#, fuzzy\n\n#: a.py:1\nmsgid \"a\"\nmsgstr \"\"\n", {block(std::nullopt, 3, 4, 4)}},
        {"nor a whitespace-only line", "#, fuzzy\n \t\nmsgid \"a\"\nmsgstr \"\"\n", {block(std::nullopt, 2, 3, 3)}},
        {"msgid on the first line", "msgid \"a\"\nmsgstr \"\"\n", {block(std::nullopt, 0, 1, 1)}},
        {"msgctxt with continuation and flags above",
         "#, fuzzy\nmsgctxt \"\"\n\"menu\"\nmsgid \"a\"\nmsgstr \"\"\n",
         {with_ctxt}},
        {"msgctxt without flags", "#: x\nmsgctxt \"m\"\nmsgid \"a\"\nmsgstr \"\"\n", {ctxt_no_flags}},
        {"plural with continuations",
         "msgid \"a\"\n\"b\"\nmsgid_plural \"c\"\nmsgstr[0] \"\"\n\"x\"\nmsgstr[1] \"\"\n\"y\"\n\"z\"\n\nmsgid \"q\"\n",
         {plural}},
        {"msgid followed by a blank line resumes there",
         "msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"\"\n",
         {block(std::nullopt, 2, 3, 3)}},
        {"msgid followed by another msgid", "msgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n", {block(std::nullopt, 1, 2, 2)}},
        {"text ends inside the msgid part",
         "msgid \"a\"\nmsgstr \"\"\n\nmsgid \"b\"\n\"c\"\n",
         {block(std::nullopt, 0, 1, 1)}},
        {"CRLF lines", "#, fuzzy\r\nmsgid \"a\"\r\nmsgstr \"\"\r\n", {block(0, 1, 2, 2)}},
        {"obsolete and indented entries are no starts",
         "#~ msgid \"a\"\n#~ msgstr \"\"\n  msgid \"b\"\nmsgstr \"\"\n",
         {}},
        {"short msgstr-like line ends the run", "msgid \"a\"\nmsgstr \"\"\nmsgst\n", {block(std::nullopt, 0, 1, 1)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scan_po_blocks(c.text), c.expected) << c.name;
    }
}

TEST(PoEdit, EscapePoString) {
    EXPECT_EQ(escape_po_string(""), "");
    // Only the quote, backslash, newline and tab are escaped; a CR and non-ASCII bytes pass
    // unchanged.
    EXPECT_EQ(escape_po_string("a\"b\\c\nd\te\rf"), "a\\\"b\\\\c\\nd\\te\rf");
    EXPECT_EQ(escape_po_string("ünï"), "ünï");
}

TEST(PoEdit, ParseNpluralsTable) {
    // Per these cases, with several Plural-Forms lines the last one counts, but a malformed value
    // on an earlier line gives nullopt. Spaces around "=" and the number are allowed, one "+" is
    // accepted, the value must fit in 32 bits, and the header name must match case.
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {"Language: de\nPlural-Forms: nplurals=2; plural=(n != 1);\n", 2},
        {"  Plural-Forms: plural=n; nplurals = 2;\r\n", std::nullopt},
        {"Plural-Forms: nplurals =2;\nPlural-Forms: nplurals=4;\n", 4},
        {"Plural-Forms: nplurals=+3;", 3},
        {"Plural-Forms: nplurals=-3;", std::nullopt},
        {"Plural-Forms: nplurals=3x;\nPlural-Forms: nplurals=2;", std::nullopt},
        {"Plural-Forms: nplurals=;", std::nullopt},
        {"Plural-Forms: nplurals=+;", std::nullopt},
        {"Plural-Forms: nplurals=++2;", std::nullopt},
        {"Plural-Forms: nplurals=4294967295;", 4294967295u},
        {"Plural-Forms: nplurals=4294967296;", std::nullopt},
        {"plural-forms: nplurals=2;", std::nullopt},
        {"Plural-Forms:nplurals= 5 ;", 5},
        {"", std::nullopt},
    };
    for (const auto& [header, expected] : cases) EXPECT_EQ(parse_nplurals(header), expected) << header;
}

TEST(PoEdit, FlagsWithoutFuzzy) {
    using V = std::vector<std::string>;
    // The text is split at commas and each flag is trimmed of spaces; only the exact flag "fuzzy"
    // is dropped, and empty flags remain, so "" gives one empty flag.
    EXPECT_EQ(flags_without_fuzzy(" fuzzy"), V{});
    EXPECT_EQ(flags_without_fuzzy(" fuzzy, python-format"), V{"python-format"});
    EXPECT_EQ(flags_without_fuzzy("fuzzy,,c-format"), (V{"", "c-format"}));
    EXPECT_EQ(flags_without_fuzzy(" fuzzy,"), V{""});
    EXPECT_EQ(flags_without_fuzzy(" Fuzzy, fuzzy-ish"), (V{"Fuzzy", "fuzzy-ish"}));
    EXPECT_EQ(flags_without_fuzzy(""), V{""});
}

TEST(PoEdit, PluralMsgstrLines) {
    // Indices count from zero in the order the forms are given.
    EXPECT_EQ(plural_msgstr_lines({"many", "one", "many"}),
              (std::vector<std::string>{"msgstr[0] \"many\"", "msgstr[1] \"one\"", "msgstr[2] \"many\""}));
    EXPECT_TRUE(plural_msgstr_lines({}).empty());
}

}  // namespace
}  // namespace vorlane
