#pragma once
// Conversions between protocol positions and the server's own offsets: the
// one place where the editor's positions (lsp/lsp_types.h) and the engine's
// byte columns (util/byte_range.h) meet.
//
// The client counts a position's character in the encoding negotiated at
// initialize: UTF-8 bytes when `utf8_positions` is set, UTF-16 code units
// otherwise. The server keeps documents as character-indexed buffers and its
// extractors and PO edits count columns in UTF-8 bytes of a line. Every
// position received passes through position_to_char or to_byte_column; every
// position sent passes through to_lsp_position or to_lsp_range.
//
// Lines end at LF, CR LF or a lone CR only. Nothing here fails: lines and
// columns are clamped.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/lsp_types.h"
#include "server/text_buffer.h"
#include "util/byte_range.h"

namespace vorlane {

// The character index of an incoming position. A line past the last is the
// last line; a character past the line's content lands at its end, before
// the line ending. A UTF-8 column inside a multi-byte character lands before
// it; a UTF-16 column between the halves of a surrogate pair lands after it.
std::size_t position_to_char(const TextBuffer& text, const Position& position, bool utf8_positions);

// The UTF-8 byte column of an incoming position within its own line (the
// line is not clamped). UTF-8 columns come back unchanged, as do positions
// on a line past the last.
std::uint32_t to_byte_column(const TextBuffer& text, const Position& position, bool utf8_positions);
std::uint32_t to_byte_column(std::string_view text, const Position& position, bool utf8_positions);

// The incoming position as a line and a UTF-8 byte column (to_byte_column).
BytePosition to_byte_position(const TextBuffer& text, const Position& position, bool utf8_positions);

// Applies one content change in place. A range whose end lies before its
// start is read with its ends swapped.
void apply_content_change(TextBuffer& text, const ContentChange& change, bool utf8_positions);

// Converts many positions measured in one text; build once per text and use
// it wherever more than a few positions of one text go out (a publish, lens,
// hint, link or edit list). Each conversion costs a bounded amount of work
// however long its line is: a text whose one line holds thousands of ranges
// (a minified template) converts them all in time linear in the text. The
// results are those of the one-off to_lsp_position and to_lsp_range below.
class PositionEncoder {
public:
    PositionEncoder(std::string_view text, bool utf8_positions);

    Position to_lsp_position(std::uint32_t line, std::uint32_t byte_column) const;
    Range to_lsp_range(const ByteRange& byte_range) const;

private:
    // UTF-16 code units of the text's first `offset` bytes, modulo 2^32 (a
    // difference of two is exact for any stretch a column can count).
    std::uint32_t utf16_units_before(std::size_t offset) const;

    std::string_view text_;
    bool utf8_positions_;
    // Filled only for UTF-16: the lines, and the UTF-16 units before every
    // 64th byte of the text (a checkpoint every 64 bytes).
    std::vector<std::string_view> lines_;
    std::vector<std::uint32_t> utf16_checkpoints_;
};

// A line and a UTF-8 byte column (as extracted ranges, catalog lines and PO
// edits carry them) as a position in the negotiated encoding. `text` is the
// text the column was measured in. With UTF-8, or on a line past the last,
// the column comes back unchanged.
Position to_lsp_position(std::string_view text, std::uint32_t line, std::uint32_t byte_column, bool utf8_positions);
Range to_lsp_range(std::string_view text, const ByteRange& byte_range, bool utf8_positions);

// The columns taken over unchanged: right when UTF-8 was negotiated, and for
// ranges at column 0 or kEndOfLine (catalog findings and related items),
// where bytes and UTF-16 units agree, so no text is needed.
Range unconverted_range(const ByteRange& byte_range);

}  // namespace vorlane
