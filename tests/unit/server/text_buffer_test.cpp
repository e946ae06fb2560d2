/*
 * Checks TextBuffer's line splitting, character-to-byte mapping and clamping replace on
 * hand-picked texts. A differential test then sends random content changes both to a buffer
 * through apply_content_change and to a std::u32string model, whose line and column rules are
 * restated here on code points. After each notification the text, line starts and line contents
 * must agree. A last test walks every character boundary of random lines and requires the UTF-16
 * and UTF-8 column conversions to land on the same byte and character.
 */
#include "server/text_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "server/positions.h"
#include "util/utf8.h"

namespace vorlane {
namespace {

// Form feed and U+2028 stay inside the fourth line. The trailing LF opens a fifth, empty line, so
// that line's start byte equals the text's size.
TEST(TextBuffer, LinesEndOnlyAtLfCrLfAndCr) {
    TextBuffer buffer("a\r\nb\rc\nd\f\u2028e\n");
    ASSERT_EQ(buffer.line_count(), 5u);
    EXPECT_EQ(buffer.line_content(0), "a");
    EXPECT_EQ(buffer.line_content(1), "b");
    EXPECT_EQ(buffer.line_content(2), "c");
    EXPECT_EQ(buffer.line_content(3), "d\f\u2028e");
    EXPECT_EQ(buffer.line_content(4), "");
    EXPECT_EQ(buffer.line_start_char(1), 3u);  // CR LF counts two characters
    EXPECT_EQ(buffer.line_start_byte(4), buffer.text().size());
}

TEST(TextBuffer, EmptyTextHasOneEmptyLine) {
    TextBuffer buffer;
    EXPECT_EQ(buffer.line_count(), 1u);
    EXPECT_EQ(buffer.line_content(0), "");
    EXPECT_EQ(buffer.char_count(), 0u);
    // Character index 5 lies past the empty text, so char_to_byte clamps it to byte 0.
    EXPECT_EQ(buffer.char_to_byte(5), 0u);
}

TEST(TextBuffer, CharToByteStepsOverMultiByteCharacters) {
    TextBuffer buffer("a\u00e9\n\U0001F600b");
    EXPECT_EQ(buffer.char_count(), 5u);
    // a takes 1 byte, é 2, LF 1, the emoji 4 and b 1, so the starts run 0, 1, 3, 4, 8 and the text
    // ends at 9. Index 6, past the five characters, clamps to 9 as well.
    const std::vector<std::size_t> expected = {0, 1, 3, 4, 8, 9, 9};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(buffer.char_to_byte(i), expected[i]) << i;
}

TEST(TextBuffer, ReplaceClampsAndJoinsCrLf) {
    TextBuffer buffer("ab\ncd");
    // Inserting CR right before the existing LF forms a CR LF pair, which ends only one line, so
    // the count stays at two.
    buffer.replace(2, 2, "\r");
    EXPECT_EQ(buffer.line_count(), 2u);  // "ab" CR LF "cd"
    buffer.replace(2, 3, "");  // remove the CR again
    EXPECT_EQ(buffer.text(), "ab\ncd");
    buffer.replace(4, 1, "X");  // end before start: nothing removed
    EXPECT_EQ(buffer.text(), "ab\ncXd");
    // Both ends lie past the six characters of "ab\ncXd" and clamp to 6, so the "!" is appended.
    buffer.replace(40, 50, "!");
    EXPECT_EQ(buffer.text(), "ab\ncXd!");
}

// ---- differential test against a model on code points ----

struct ModelLine {
    std::size_t start;  // character index
    std::size_t length;  // characters without the ending
};

// Ends a line at each LF or CR and swallows the LF of a CR LF pair, so the pair ends only one
// line. The last line is always pushed, so empty text or a trailing ending yields a final empty
// line. Example: "a\r\nb" gives {0,1} and {3,1}.
std::vector<ModelLine> model_lines(const std::u32string& text) {
    std::vector<ModelLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'\n' || text[i] == U'\r') {
            lines.push_back({start, i - start});
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            start = i + 1;
        }
    }
    lines.push_back({start, text.size() - start});
    return lines;
}

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// A character counts when it lies wholly before the UTF-8 column, or when it
// starts before the UTF-16 column.
std::size_t model_position_to_char(const std::u32string& text, Position position, bool utf8) {
    const std::vector<ModelLine> lines = model_lines(text);
    // A line number past the last line clamps to it. A column past the line's content stops at its
    // end, before the line ending.
    const ModelLine line = lines[std::min<std::size_t>(position.line, lines.size() - 1)];
    std::size_t counted = 0;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < line.length; ++i) {
        const char32_t c = text[line.start + i];
        // Example on the line "😀b": UTF-8 column 2 falls inside the emoji's four bytes, the offset
        // becomes 4 > 2 and nothing counts, so the answer is the line start. UTF-16 column 1 falls
        // inside the surrogate pair, but the emoji starts at 0 < 1, so it counts and the answer is
        // one past it.
        if (utf8) {
            offset += utf8_length(c);
            if (offset > position.character) break;
        } else {
            if (offset >= position.character) break;
            offset += utf16_length(c);
        }
        ++counted;
    }
    return line.start + counted;
}

std::string encode(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

// CR and LF also come as separate pieces, so random joins can form or split CR LF pairs. Form
// feed, U+2028 and U+0085 must not end a line. é, the emoji and 中 cover two-, four- and three-byte
// UTF-8.
const std::vector<std::u32string> kPieces = {U"a",          U"b",  U"\n", U"\r",     U"\r\n",   U"\u00e9",
                                             U"\U0001F600", U"\f", U" ",  U"\u2028", U"\u0085", U"\u4e2d"};

std::u32string random_text(std::mt19937& rng, int max_pieces) {
    std::u32string text;
    const int pieces = std::uniform_int_distribution<int>(0, max_pieces)(rng);
    for (int i = 0; i < pieces; ++i) {
        text += kPieces[std::uniform_int_distribution<std::size_t>(0, kPieces.size() - 1)(rng)];
    }
    return text;
}

Position random_position(std::mt19937& rng, const std::u32string& text) {
    const std::size_t lines = model_lines(text).size();
    // The line may be one past the last line and the column runs to 14, beyond most random lines,
    // so both clamps get exercised.
    return Position{std::uniform_int_distribution<std::uint32_t>(0, static_cast<std::uint32_t>(lines))(rng),
                    std::uniform_int_distribution<std::uint32_t>(0, 14)(rng)};
}

TEST(ContentChanges, AgreeWithACodePointModel) {
    for (bool utf8 : {false, true}) {
        // A fixed seed for each encoding keeps every run reproducible.
        std::mt19937 rng(utf8 ? 7u : 11u);
        std::u32string model = random_text(rng, 20);
        TextBuffer buffer(encode(model));
        for (int notification = 0; notification < 3000; ++notification) {
            const int change_count = std::uniform_int_distribution<int>(1, 4)(rng);
            for (int k = 0; k < change_count; ++k) {
                ContentChange change;
                change.text = encode(random_text(rng, 3));
                // About one change in 41 leaves the range unset, which replaces the whole text;
                // the model is replaced to match.
                if (std::uniform_int_distribution<int>(0, 40)(rng) == 0) {
                    model = random_text(rng, 20);
                    change.text = encode(model);
                } else {
                    Range range{random_position(rng, model), random_position(rng, model)};
                    change.range = range;
                    std::size_t a = model_position_to_char(model, range.start, utf8);
                    std::size_t b = model_position_to_char(model, range.end, utf8);
                    // This is checked before the change is applied. Changes within one
                    // notification apply in order, so each range is read against the text the
                    // previous change left.
                    ASSERT_EQ(position_to_char(buffer, range.start, utf8), a);
                    if (b < a) std::swap(a, b);  // a reversed range is read with its ends swapped
                    std::u32string inserted;
                    // The inserted text is decoded back to code points, so the model grows by the
                    // same characters the buffer receives.
                    for_each_char(change.text, [&](char32_t c, std::size_t, std::size_t) { inserted += c; });
                    model = model.substr(0, a) + inserted + model.substr(b);
                }
                apply_content_change(buffer, change, utf8);
            }
            // After each notification the buffer must match the model in text, line count,
            // character count, and each line's start and content.
            ASSERT_EQ(buffer.text(), encode(model)) << "notification " << notification;
            const std::vector<ModelLine> lines = model_lines(model);
            ASSERT_EQ(buffer.line_count(), lines.size());
            ASSERT_EQ(buffer.char_count(), model.size());
            for (std::size_t l = 0; l < lines.size(); ++l) {
                ASSERT_EQ(buffer.line_start_char(l), lines[l].start);
                ASSERT_EQ(buffer.line_content(l), encode(model.substr(lines[l].start, lines[l].length)));
            }
        }
    }
}

// Every character boundary of every line converts to the same place both ways.
TEST(ContentChanges, ColumnsRoundTripThroughBothEncodings) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        const std::string text = encode(random_text(rng, 25));
        TextBuffer buffer(text);
        for (std::size_t l = 0; l < buffer.line_count(); ++l) {
            const std::string_view line = buffer.line_content(l);
            std::uint32_t units = 0;
            std::size_t chars = 0;
            // At one boundary, four conversions must agree with the units and characters counted
            // so far: byte column to UTF-16 position, UTF-16 position back to byte column, and
            // both a UTF-16 and a UTF-8 column to character index.
            auto check = [&](std::size_t byte) {
                const auto line32 = static_cast<std::uint32_t>(l);
                const auto byte32 = static_cast<std::uint32_t>(byte);
                ASSERT_EQ(to_lsp_position(text, line32, byte32, false), (Position{line32, units}));
                ASSERT_EQ(to_byte_column(buffer, Position{line32, units}, false), byte32);
                ASSERT_EQ(position_to_char(buffer, Position{line32, units}, false), buffer.line_start_char(l) + chars);
                ASSERT_EQ(position_to_char(buffer, Position{line32, byte32}, true), buffer.line_start_char(l) + chars);
            };
            for_each_char(line, [&](char32_t c, std::size_t offset, std::size_t) {
                check(offset);
                units += static_cast<std::uint32_t>(utf16_length(c));
                ++chars;
            });
            // The boundary at the line's end, after its last character, is checked too.
            check(line.size());
        }
    }
}

}  // namespace
}  // namespace vorlane
