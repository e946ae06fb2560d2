#include "catalog/po_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

const std::string kHeader = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// A repeated key keeps the position of its first occurrence but takes msgstr and flags from its
// last. The second "a" replaces the first at index 1, so the first one's fuzzy flag is gone. Flags
// are split on commas with blanks trimmed and empty items dropped: "c-format ,, no-wrap" gives two
// flags. An msgctxt of "" merges with the context-free "b", while the plural "a" is a key of its
// own.
TEST(PoParser, MessagesInFirstOrderWithLastContent) {
    const std::string text = kHeader +
                             "#, fuzzy\nmsgid \"a\"\nmsgstr \"1\"\n\n"
                             "msgid \"b\"\nmsgstr \"B\"\n\n"
                             "#, c-format ,, no-wrap\nmsgid \"a\"\nmsgstr \"2\"\n\n"
                             "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"p0\"\nmsgstr[1] \"p1\"\n\n"
                             "msgctxt \"\"\nmsgid \"b\"\nmsgstr \"B2\"\n";
    auto parsed = parse_po(text);
    ASSERT_TRUE(parsed) << parsed.error().text();
    const auto& m = parsed->messages;
    ASSERT_EQ(m.size(), 4u);  // header, a, b, a with plural (a different key)
    EXPECT_EQ(m[0].msgid, "");
    EXPECT_EQ(m[1].msgid, "a");
    EXPECT_EQ(m[1].msgstr, "2");
    EXPECT_EQ(m[1].flags, (std::vector<std::string>{"c-format", "no-wrap"}));
    EXPECT_EQ(m[2].msgid, "b");
    EXPECT_EQ(m[2].msgstr, "B2");  // an empty context is no context
    EXPECT_TRUE(m[3].has_plural);
    EXPECT_EQ(m[3].msgid_plural, "as");
    EXPECT_EQ(m[3].msgstr_plural, (std::vector<std::string>{"p0", "p1"}));
}

// Lines starting with "#~" are skipped wherever they appear, even between msgid and msgstr. They
// add no message and do not break the entry around them.
TEST(PoParser, ObsoleteLinesAreInvisible) {
    const std::string text = kHeader +
                             "#~ msgid \"a\"\n#~ msgstr \"old\"\n"
                             "msgid \"a\"\n#~ junk \"x\"\nmsgstr \"new\"\n"
                             "#~ msgid \"a\"\n#~ msgstr \"older\"\n";
    auto parsed = parse_po(text);
    ASSERT_TRUE(parsed) << parsed.error().text();
    ASSERT_EQ(parsed->messages.size(), 2u);
    EXPECT_EQ(parsed->messages[1].msgstr, "new");

    // Comments above an obsolete entry are its own: its flags do not pass to
    // the next message.
    auto flagged = parse_po(kHeader +
                            "msgid \"a\"\nmsgstr \"A\"\n\n#, fuzzy\n# note\n#~ msgid \"old\"\n#~ msgstr \"\"\n\n"
                            "msgid \"b\"\nmsgstr \"B\"\n");
    ASSERT_TRUE(flagged) << flagged.error().text();
    ASSERT_EQ(flagged->messages.size(), 3u);
    // Index 1 is "a" and index 2 is "b". The fuzzy flag above the obsolete entry reaches neither.
    EXPECT_TRUE(flagged->messages[1].flags.empty());
    EXPECT_TRUE(flagged->messages[2].flags.empty());
}

// Inside an entry, blank lines do not end it. The continuation "b" still joins msgid to give "ab",
// and msgstr[1] still follows msgstr[0].
TEST(PoParser, BlankLinesInsideAnEntry) {
    auto parsed = parse_po(kHeader + "msgid \"a\"\n\n\"b\"\n\nmsgid_plural \"c\"\nmsgstr[0] \"\"\n\nmsgstr[1] \"d\"\n");
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->messages[1].msgid, "ab");
    EXPECT_EQ(parsed->messages[1].msgstr_plural, (std::vector<std::string>{"", "d"}));
}

TEST(PoParser, EscapesAndContinuations) {
    const std::string text = kHeader + "msgid \"a\\\"b\\\\c\"\n  \"\\n\\r\\t\"\nmsgstr\t\"x\"   \n";
    auto parsed = parse_po(text);
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->messages[1].msgid, "a\"b\\c\n\r\t");
    EXPECT_EQ(parsed->messages[1].msgstr, "x");
}

TEST(PoParser, MetadataErrorExactlyWhenTheFirstEntryIsNoHeader) {
    struct Case {
        const char* name;
        std::string text;
        bool metadata_error;
    };
    const std::vector<Case> cases = {
        {"header", kHeader, false},
        {"header with fuzzy flag and CRLF", "#, fuzzy\r\nmsgid \"\"\r\nmsgstr \"X\"\r\n", false},
        {"empty text", "", true},
        {"header with empty msgstr", "msgid \"\"\nmsgstr \"\"\n", true},
        {"message first", "msgid \"a\"\nmsgstr \"\"\n\n" + kHeader, true},
        {"plural header", "msgid \"\"\nmsgid_plural \"\"\nmsgstr[0] \"X\"\n", true},
        {"header with context", "msgctxt \"c\"\nmsgid \"\"\nmsgstr \"X\"\n", true},
        // Checked on the first entry as read: a later duplicate does not repair it.
        {"empty header then a full one", "msgid \"\"\nmsgstr \"\"\n\nmsgid \"\"\nmsgstr \"X\"\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_po(c.text);
        if (c.metadata_error) {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().text(), kPoMetadataError);
            EXPECT_EQ(parsed.error().line, 0u);
        } else {
            EXPECT_TRUE(parsed) << parsed.error().text();
        }
    }
}

TEST(PoParser, SyntaxErrorsNameTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"msgid \"a\\x\"\nmsgstr \"\"\n", "line 1: invalid escape sequence \\x"},
        {kHeader + "msgid \"a\"\n", "line 4: the text ends inside an entry (msgstr missing)"},
        {kHeader + "msgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n", "line 5: msgstr missing before this msgid"},
        {kHeader + "msgid \"a\nmsgstr \"\"\n", "line 4: unterminated string"},
        {kHeader + "msgid \"a\" x\nmsgstr \"\"\n", "line 4: unexpected text after the string"},
        {kHeader + "# c\n\"stray\"\n", "line 5: a string without a keyword"},
        {kHeader + "msgid \"a\"\n# note\nmsgstr \"\"\n", "line 5: a comment inside an entry"},
        {kHeader + "msgid \"a\"\nmsgstr \"\"\nmsgstr \"\"\n", "line 6: a second msgstr in one entry"},
        {kHeader + "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr \"\"\n", "line 6: a plural message needs msgstr[N]"},
        {kHeader + "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[1] \"\"\n", "line 6: plural form has the wrong index"},
        {kHeader + "msgid \"a\"\nmsgstr[0] \"\"\n", "line 5: msgstr[N] without msgid_plural"},
        {"msgstr \"\"\n" + kHeader, "line 1: msgstr without a msgid before it"},
        {kHeader + "msgid_plural \"a\"\n", "line 4: msgid_plural without a msgid before it"},
        {kHeader + "msgid\n", "line 4: a quoted string was expected"},
        {kHeader + "hello\n", "line 4: a keyword, a string or a comment was expected"},
    };
    for (const auto& [text, error] : cases) {
        auto parsed = parse_po(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().text(), error) << text;
        // The line and the cause apart, for callers that place the fault.
        EXPECT_EQ("line " + std::to_string(parsed.error().line) + ": " + parsed.error().cause, error) << text;
    }
}

TEST(PoParser, LineOffsetHidesPrependedLines) {
    auto parsed = parse_po(kHeader + "msgid \"\\q\"\nmsgstr \"\"\n", 3);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().text(), "line 1: invalid escape sequence \\q");
    EXPECT_EQ(parsed.error().line, 1u);
}

}  // namespace
}  // namespace vorlane
