/*
 * Keeps the text with three line tables that are rebuilt in full after every change: each line's
 * start byte, each line's start character, and the byte where each line's content ends. A
 * character index is turned into a byte offset by binary search over the line starts, then a walk
 * over the lead bytes of that one line. replace clamps its character range, converts both ends to
 * bytes, splices the string and reindexes.
 */
#include "server/text_buffer.h"

#include <algorithm>

namespace vorlane {

namespace {

// A continuation byte has the form 10xxxxxx; every other byte, an invalid one included, starts a
// character.
bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

TextBuffer::TextBuffer() { reindex(); }

TextBuffer::TextBuffer(std::string text) : text_(std::move(text)) { reindex(); }

void TextBuffer::assign(std::string text) {
    text_ = std::move(text);
    reindex();
}

void TextBuffer::reindex() {
    // Example: "a\r\nb" gives start bytes [0, 3], start chars [0, 3], end bytes [1, 4] and a count
    // of 4.
    line_start_bytes_.assign(1, 0);
    line_start_chars_.assign(1, 0);
    line_end_bytes_.clear();
    std::size_t chars = 0;
    const std::size_t size = text_.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char byte = text_[i];
        if (is_continuation(byte)) continue;
        ++chars;
        if (byte == '\n' || byte == '\r') {
            line_end_bytes_.push_back(i);
            // CR LF ends one line but counts as two characters.
            if (byte == '\r' && i + 1 < size && text_[i + 1] == '\n') {
                ++i;
                ++chars;
            }
            line_start_bytes_.push_back(i + 1);
            line_start_chars_.push_back(chars);
        }
    }
    // The last line ends at the text's end, so there is one end for each start.
    line_end_bytes_.push_back(size);
    char_count_ = chars;
}

std::string_view TextBuffer::line_content(std::size_t line) const {
    const std::size_t start = line_start_bytes_[line];
    return std::string_view(text_).substr(start, line_end_bytes_[line] - start);
}

std::size_t TextBuffer::char_to_byte(std::size_t char_index) const {
    if (char_index >= char_count_) return text_.size();
    // The last line whose first character is at or before the index.
    auto it = std::upper_bound(line_start_chars_.begin(), line_start_chars_.end(), char_index);
    // Never underflows, because the first line starts at character 0, which is at or before any
    // index.
    const std::size_t line = static_cast<std::size_t>(it - line_start_chars_.begin()) - 1;
    std::size_t remaining = char_index - line_start_chars_[line];
    std::size_t offset = line_start_bytes_[line];
    while (true) {
        // `offset` is at the start of a character here.
        if (remaining == 0) return offset;
        ++offset;
        while (offset < text_.size() && is_continuation(text_[offset])) ++offset;
        --remaining;
    }
}

void TextBuffer::replace(std::size_t start_char, std::size_t end_char, std::string_view replacement) {
    start_char = std::min(start_char, char_count_);
    // An end before the start becomes the start, so for example (5, 2) removes nothing.
    end_char = std::clamp(end_char, start_char, char_count_);
    const std::size_t start_byte = char_to_byte(start_char);
    const std::size_t end_byte = char_to_byte(end_char);
    text_.replace(start_byte, end_byte - start_byte, replacement);
    // The replacement may add or remove line endings, so every table is rebuilt.
    reindex();
}

}  // namespace vorlane
