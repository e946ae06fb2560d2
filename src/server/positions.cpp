#include "server/positions.h"

#include <algorithm>
#include <utility>

#include "util/lines.h"

namespace vorlane {

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// UTF-16 code units of the character whose first byte is `lead`: a four-byte
// sequence encodes a character at or above U+10000.
std::size_t utf16_units(char lead) { return static_cast<unsigned char>(lead) >= 0xF0 ? 2 : 1; }

// The first byte of the character holding byte `offset` of `line`
// (an offset at or past the end is clamped to the end).
std::size_t back_to_char_start(std::string_view line, std::size_t offset) {
    offset = std::min(offset, line.size());
    while (offset > 0 && offset < line.size() && is_continuation(line[offset])) --offset;
    return offset;
}

struct Utf16Walk {
    std::size_t chars = 0;
    std::size_t bytes = 0;
};

// Walks the characters of `line` until `units` UTF-16 code units are passed
// or the line ends; a target inside a surrogate pair passes the whole pair.
Utf16Walk walk_utf16(std::string_view line, std::uint32_t units) {
    Utf16Walk walk;
    std::size_t passed_units = 0;
    while (walk.bytes < line.size() && passed_units < units) {
        passed_units += utf16_units(line[walk.bytes]);
        ++walk.chars;
        ++walk.bytes;
        while (walk.bytes < line.size() && is_continuation(line[walk.bytes])) ++walk.bytes;
    }
    return walk;
}

// UTF-16 code units that byte `byte` adds to a prefix: those of the
// character it starts, none for a continuation byte.
std::uint32_t utf16_units_opened(char byte) {
    return is_continuation(byte) ? 0 : static_cast<std::uint32_t>(utf16_units(byte));
}

std::size_t utf16_units_of_prefix(std::string_view line, std::size_t bytes) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < bytes; ++i) units += utf16_units_opened(line[i]);
    return units;
}

std::uint32_t to_u32(std::size_t value) { return static_cast<std::uint32_t>(value); }

// Line `line` of `lines` with a byte column, counted from the line's start.
Position utf16_position(const std::vector<std::string_view>& lines, std::uint32_t line, std::uint32_t byte_column) {
    if (line >= lines.size()) return Position{line, byte_column};
    const std::string_view content = lines[line];
    return Position{line, to_u32(utf16_units_of_prefix(content, back_to_char_start(content, byte_column)))};
}

// Bytes from one checkpoint of a PositionEncoder to the next: a conversion
// counts at most this many bytes twice (from the checkpoints before the
// line's start and before the column).
constexpr std::size_t kUtf16CheckpointBytes = 64;

}  // namespace

std::size_t position_to_char(const TextBuffer& text, const Position& position, bool utf8_positions) {
    const std::size_t line = std::min<std::size_t>(position.line, text.line_count() - 1);
    const std::string_view content = text.line_content(line);
    const std::size_t start = text.line_start_char(line);
    if (utf8_positions) {
        const std::size_t bytes = back_to_char_start(content, position.character);
        std::size_t chars = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            if (!is_continuation(content[i])) ++chars;
        }
        return start + chars;
    }
    return start + walk_utf16(content, position.character).chars;
}

std::uint32_t to_byte_column(const TextBuffer& text, const Position& position, bool utf8_positions) {
    if (utf8_positions || position.line >= text.line_count()) return position.character;
    return to_u32(walk_utf16(text.line_content(position.line), position.character).bytes);
}

std::uint32_t to_byte_column(std::string_view text, const Position& position, bool utf8_positions) {
    if (utf8_positions) return position.character;
    const std::vector<std::string_view> lines = split_lines(text);
    if (position.line >= lines.size()) return position.character;
    return to_u32(walk_utf16(lines[position.line], position.character).bytes);
}

void apply_content_change(TextBuffer& text, const ContentChange& change, bool utf8_positions) {
    if (!change.range) {
        text.assign(change.text);
        return;
    }
    std::size_t start = position_to_char(text, change.range->start, utf8_positions);
    std::size_t end = position_to_char(text, change.range->end, utf8_positions);
    if (end < start) std::swap(start, end);
    text.replace(start, end, change.text);
}

PositionEncoder::PositionEncoder(std::string_view text, bool utf8_positions)
    : text_(text), utf8_positions_(utf8_positions) {
    if (utf8_positions_) return;
    lines_ = split_lines(text_);
    // One checkpoint at every multiple of kUtf16CheckpointBytes up to and
    // including the text's size.
    utf16_checkpoints_.reserve(text_.size() / kUtf16CheckpointBytes + 1);
    std::uint32_t units = 0;
    for (std::size_t block = 0; block <= text_.size(); block += kUtf16CheckpointBytes) {
        utf16_checkpoints_.push_back(units);
        for (const char byte : text_.substr(block, kUtf16CheckpointBytes)) units += utf16_units_opened(byte);
    }
}

std::uint32_t PositionEncoder::utf16_units_before(std::size_t offset) const {
    const std::size_t block = offset / kUtf16CheckpointBytes;
    std::uint32_t units = utf16_checkpoints_[block];
    for (std::size_t i = block * kUtf16CheckpointBytes; i < offset; ++i) units += utf16_units_opened(text_[i]);
    return units;
}

Position PositionEncoder::to_lsp_position(std::uint32_t line, std::uint32_t byte_column) const {
    if (utf8_positions_ || line >= lines_.size()) return Position{line, byte_column};
    const std::string_view content = lines_[line];
    const auto start = static_cast<std::size_t>(content.data() - text_.data());
    const std::size_t end = start + back_to_char_start(content, byte_column);
    return Position{line, utf16_units_before(end) - utf16_units_before(start)};
}

Range PositionEncoder::to_lsp_range(const ByteRange& byte_range) const {
    return Range{to_lsp_position(byte_range.start.line, byte_range.start.byte_column),
                 to_lsp_position(byte_range.end.line, byte_range.end.byte_column)};
}

// The one-off conversions count from the start of the line, without the
// encoder's checkpoints: one position does not pay for an index of the text.
Position to_lsp_position(std::string_view text, std::uint32_t line, std::uint32_t byte_column, bool utf8_positions) {
    if (utf8_positions) return Position{line, byte_column};
    return utf16_position(split_lines(text), line, byte_column);
}

Range to_lsp_range(std::string_view text, const ByteRange& byte_range, bool utf8_positions) {
    if (utf8_positions) return unconverted_range(byte_range);
    const std::vector<std::string_view> lines = split_lines(text);
    return Range{utf16_position(lines, byte_range.start.line, byte_range.start.byte_column),
                 utf16_position(lines, byte_range.end.line, byte_range.end.byte_column)};
}

Range unconverted_range(const ByteRange& byte_range) {
    return Range{{byte_range.start.line, byte_range.start.byte_column},
                 {byte_range.end.line, byte_range.end.byte_column}};
}

BytePosition to_byte_position(const TextBuffer& text, const Position& position, bool utf8_positions) {
    return BytePosition{position.line, to_byte_column(text, position, utf8_positions)};
}

}  // namespace vorlane
