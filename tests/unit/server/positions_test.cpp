/*
 * Checks the conversions between LSP positions and offsets in a text: `position_to_char`,
 * `to_byte_column`, `to_lsp_position`, `to_lsp_range`, the reusable `PositionEncoder` and
 * `apply_content_change`. Each table row gives a text, a position, whether columns count UTF-8
 * bytes or UTF-16 units, and the expected result. The rows pin down clamping past a line's end or
 * the last line, landing inside a multi-byte character, and which characters end a line. The
 * encoder is also compared with the one-off functions over every line and column of texts with
 * long lines and invalid UTF-8.
 */
#include "server/positions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "util/lines.h"

namespace vorlane {
namespace {

// One row of the `position_to_char` table. Judging by the rows, `char_index` counts code points
// from the start of the text. For example, in "a😀b" the UTF-16 column 4 (1 unit for a, 2 for the
// emoji, 1 for b) gives 3.
struct PositionCase {
    std::string name;
    std::string text;
    Position position;
    bool utf8;
    std::size_t char_index;
};

// "h\u00e9llo": the e with acute accent is 2 UTF-8 bytes and 1 UTF-16 unit.
// "a\U0001F600b": the emoji is 4 UTF-8 bytes and 2 UTF-16 units.
const std::vector<PositionCase> kPositionCases = {
    {"utf8 after accent", "h\u00e9llo", {0, 3}, true, 2},
    {"utf8 inside accent lands before it", "h\u00e9llo", {0, 2}, true, 1},
    {"utf16 after accent", "h\u00e9llo", {0, 2}, false, 2},
    {"utf16 before emoji", "a\U0001F600b", {0, 1}, false, 1},
    {"utf16 after emoji", "a\U0001F600b", {0, 2}, false, 2},
    {"utf16 between surrogates lands after", "a\U0001F600b", {0, 3}, false, 2},
    {"utf16 end of line", "a\U0001F600b", {0, 4}, false, 3},
    {"utf8 inside emoji lands before", "a\U0001F600b", {0, 2}, true, 1},
    {"utf8 after emoji", "a\U0001F600b", {0, 5}, true, 2},
    {"utf8 end of line", "a\U0001F600b", {0, 6}, true, 3},
    {"utf8 past line end stops before LF", "abc\ndef", {0, 10}, true, 3},
    {"utf16 past line end stops before LF", "abc\ndef", {0, 10}, false, 3},
    {"line past the last keeps the column", "abc\ndef", {7, 1}, false, 5},
    {"utf16 never between CR and LF", "abc\r\ndef", {0, 4}, false, 3},
    {"utf8 never between CR and LF", "abc\r\ndef", {0, 4}, true, 3},
    {"after CR LF", "abc\r\ndef", {1, 0}, false, 5},
    {"lone CR ends a line", "ab\rcd", {1, 1}, false, 4},
    {"trailing LF gives an empty last line", "abc\n", {1, 0}, false, 4},
    {"clamped to the empty last line", "abc\n", {9, 9}, true, 4},
    {"form feed is an ordinary character", "a\fb\nc", {1, 0}, false, 4},
    {"U+2028 is an ordinary character", "a\u2028b\nc", {1, 0}, false, 4},
    {"U+0085 is an ordinary character", "a\u0085b\nc", {0, 3}, false, 3},
    {"empty text utf16", "", {0, 0}, false, 0},
    {"empty text past everything", "", {3, 7}, true, 0},
};

// Each row gets its own buffer, so no row depends on the one before.
TEST(PositionToChar, Table) {
    for (const PositionCase& c : kPositionCases) {
        TextBuffer buffer(c.text);
        EXPECT_EQ(position_to_char(buffer, c.position, c.utf8), c.char_index) << c.name;
    }
}

// Expected byte offset within the line. UTF-8 columns pass through unchanged, even past the line.
// UTF-16 units are walked, so in "x\nü_(" position {1,2} gives 3, because ü takes two bytes.
struct ByteColumnCase {
    std::string name;
    std::string text;
    Position position;
    bool utf8;
    std::uint32_t byte_column;
};

TEST(ToByteColumn, Table) {
    const std::vector<ByteColumnCase> cases = {
        {"utf16 after accent", "h\u00e9llo", {0, 2}, false, 3},
        {"utf8 unchanged even inside a character", "h\u00e9llo", {0, 2}, true, 2},
        {"utf8 unchanged past the line", "abc", {0, 99}, true, 99},
        {"utf16 after emoji", "a\U0001F600b", {0, 3}, false, 5},
        {"utf16 between surrogates passes the pair", "a\U0001F600b", {0, 2}, false, 5},
        {"utf16 past the line end", "a\U0001F600b\nx", {0, 40}, false, 6},
        {"utf16 second line", "x\n\u00fc_(", {1, 2}, false, 3},
        {"line past the last is unchanged", "abc", {4, 17}, false, 17},
    };
    // The `TextBuffer` and `string_view` overloads must agree on every row.
    for (const ByteColumnCase& c : cases) {
        EXPECT_EQ(to_byte_column(TextBuffer(c.text), c.position, c.utf8), c.byte_column) << c.name;
        EXPECT_EQ(to_byte_column(std::string_view(c.text), c.position, c.utf8), c.byte_column) << c.name;
    }
}

// The reverse direction: a line and a byte column go in, an LSP position comes out. In "a😀b", byte
// 5 gives UTF-16 column 3 (a is 1, the emoji 2). Byte 2, inside the emoji, falls back to 1.
struct LspPositionCase {
    std::string name;
    std::string text;
    std::uint32_t line;
    std::uint32_t byte_column;
    bool utf8;
    Position expected;
};

TEST(ToLspPosition, Table) {
    const std::vector<LspPositionCase> cases = {
        {"after emoji", "a\U0001F600b", 0, 5, false, {0, 3}},
        {"past the end", "a\U0001F600b", 0, 99, false, {0, 4}},
        {"inside emoji", "a\U0001F600b", 0, 2, false, {0, 1}},
        {"utf8 unchanged", "a\U0001F600b", 0, 2, true, {0, 2}},
        {"utf8 unchanged past the end", "a\U0001F600b", 0, 99, true, {0, 99}},
        {"second line after umlaut", "x\r\n\u00fc_(\"a\")", 1, 2, false, {1, 1}},
        {"line past the last unchanged", "abc", 5, 9, false, {5, 9}},
        {"column 0 without text", "", 12, 0, false, {12, 0}},
        {"lone CR line", "\u00e9\r\u00e9\u00e9", 1, 4, false, {1, 2}},
    };
    for (const LspPositionCase& c : cases) {
        EXPECT_EQ(to_lsp_position(c.text, c.line, c.byte_column, c.utf8), c.expected) << c.name;
    }
}

TEST(ToLspRange, ConvertsBothEndsAgainstTheirLines) {
    const std::string text = "\u00fc = _(\"x\")\n\U0001F600 _(\"y\")";
    const ByteRange bytes{{0, 5}, {1, 11}};
    EXPECT_EQ(to_lsp_range(text, bytes, false), (Range{{0, 4}, {1, 9}}));
    EXPECT_EQ(to_lsp_range(text, bytes, true), (Range{{0, 5}, {1, 11}}));
    // An encoder built once for the text must give the same range as the free function.
    PositionEncoder encoder(text, false);
    EXPECT_EQ(encoder.to_lsp_range(bytes), (Range{{0, 4}, {1, 9}}));
}

// Texts for comparing the encoder with the one-off conversion: long lines
// cross the encoder's checkpoints, with multi-byte characters astride them.
std::vector<std::pair<std::string, std::string>> encoder_texts() {
    std::string long_mixed;
    const char* const pieces[] = {"_(\"caf\u00e9\") ", "\U0001F600\u20ac", "ab"};
    for (int i = 0; i < 40; ++i) long_mixed += pieces[i % 3];
    std::string long_lines;
    // Five lines of 61 to 65 x's, each followed by an emoji, é and CR LF. The multi-byte
    // characters therefore start at a different byte offset on each line.
    for (int i = 0; i < 5; ++i) long_lines += std::string(61 + i, 'x') + "\U0001F600\u00e9\r\n";
    return {
        {"empty", ""},
        {"ascii", "abc\ndef"},
        {"two-byte", "h\u00e9llo w\u00f6rld"},
        {"three-byte", "\u20ac\u20ac x \u2028 y"},
        {"astral", "a\U0001F600b\U0001F601"},
        {"CR LF and a lone CR", "\u00e9\r\n\U0001F600\r\u00fc\n"},
        {"trailing line ending", "\u00e9\n"},
        {"one long line", long_mixed},
        {"long lines after long lines", long_lines},
        {"a long line below short ones", "a\n\u00e9\n" + long_mixed + "\nz"},
        {"not UTF-8", std::string("a\x80\xbf\xf0\x9f\n\xff\xfe\xc3") + std::string(70, '\xf4') + "b"},
    };
}

TEST(PositionEncoder, AgreesWithTheOneOffConversion) {
    for (const auto& [name, text] : encoder_texts()) {
        const std::vector<std::string_view> lines = split_lines(text);
        for (const bool utf8 : {false, true}) {
            const PositionEncoder encoder(text, utf8);
            // Every line and one past the last, every column of each line,
            // inside characters and past the line's end included.
            for (std::uint32_t line = 0; line <= lines.size() + 1; ++line) {
                // Lines past the end have no length, so they get columns 0 to 6.
                const std::size_t length = line < lines.size() ? lines[line].size() : 3;
                // `kEndOfLine` and a column near the top of the uint32 range check the far end of
                // the clamping.
                std::vector<std::uint32_t> columns = {kEndOfLine, 4'000'000'000U};
                for (std::uint32_t column = 0; column <= length + 3; ++column) columns.push_back(column);
                for (const std::uint32_t column : columns) {
                    EXPECT_EQ(encoder.to_lsp_position(line, column), to_lsp_position(text, line, column, utf8))
                        << name << " line " << line << " column " << column << (utf8 ? " utf8" : " utf16");
                }
                // The end sits on the next line at half this line's length, so range ends also
                // land inside later lines and past the last one.
                const ByteRange range{{line, 0}, {line + 1, static_cast<std::uint32_t>(length / 2)}};
                EXPECT_EQ(encoder.to_lsp_range(range), to_lsp_range(text, range, utf8)) << name << " line " << line;
            }
        }
    }
}

TEST(PositionEncoder, CountsUnitsFromTheLineStartOnLongLines) {
    // 100 two-byte characters, an emoji, "x", on a line after a 70-byte line.
    std::string line;
    for (int i = 0; i < 100; ++i) line += "\u00e9";
    const std::string text = std::string(70, '-') + "\n" + line + "\U0001F600x";
    const PositionEncoder encoder(text, false);
    EXPECT_EQ(encoder.to_lsp_position(1, 200), (Position{1, 100}));
    EXPECT_EQ(encoder.to_lsp_position(1, 202), (Position{1, 100}));  // inside the emoji: before it
    EXPECT_EQ(encoder.to_lsp_position(1, 204), (Position{1, 102}));
    EXPECT_EQ(encoder.to_lsp_position(1, 999), (Position{1, 103}));
    EXPECT_EQ(encoder.to_lsp_position(0, 999), (Position{0, 70}));
}

TEST(ApplyContentChange, RangeKinds) {
    struct Case {
        std::string name;
        std::string before;
        ContentChange change;
        std::string after;
    };
    // A reversed range is swapped: {0,4}..{0,1} becomes 1..4, so "bcd" becomes "_". A range wholly
    // past the last line clamps both ends to the empty line after the trailing LF, which appends.
    const std::vector<Case> cases = {
        {"no range replaces everything", "abc\ndef", {std::nullopt, "xyz"}, "xyz"},
        {"empty range inserts", "abc", {Range{{0, 1}, {0, 1}}, "XY"}, "aXYbc"},
        {"empty text deletes", "abc\ndef", {Range{{0, 2}, {1, 1}}, ""}, "abef"},
        {"replaces across lines", "abc\r\ndef", {Range{{0, 1}, {1, 2}}, "-"}, "a-f"},
        {"reversed range is swapped", "abcdef", {Range{{0, 4}, {0, 1}}, "_"}, "a_ef"},
        {"range past the last line appends", "abc\n", {Range{{5, 0}, {9, 9}}, "!"}, "abc\n!"},
        {"line past the last keeps its column", "abc", {Range{{5, 1}, {9, 2}}, "!"}, "a!c"},
        {"CR inserted before LF joins them", "ab\ncd", {Range{{0, 2}, {0, 2}}, "\r"}, "ab\r\ncd"},
        {"utf16 range after emoji", "a\U0001F600b", {Range{{0, 3}, {0, 4}}, "c"}, "a\U0001F600c"},
    };
    for (const Case& c : cases) {
        TextBuffer buffer(c.before);
        // Every row here uses UTF-16 columns.
        apply_content_change(buffer, c.change, false);
        EXPECT_EQ(buffer.text(), c.after) << c.name;
    }
}

TEST(ApplyContentChange, LaterChangesReadTheTextTheEarlierLeft) {
    TextBuffer buffer("one\ntwo");
    const std::vector<ContentChange> changes = {
        {Range{{0, 0}, {0, 0}}, "zero\n"},
        {Range{{1, 0}, {1, 3}}, "ONE"},  // line 1 is "one" only after the first change
    };
    // Applied in order with UTF-8 columns. Each range is resolved against the text the previous
    // change produced.
    for (const ContentChange& change : changes) apply_content_change(buffer, change, true);
    EXPECT_EQ(buffer.text(), "zero\nONE\ntwo");
}

}  // namespace
}  // namespace vorlane
