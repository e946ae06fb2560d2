#pragma once
// The server's copy of an open document: the UTF-8 text with an index of its
// lines. A line ends at LF, CR LF or a lone CR and nowhere else (form feed,
// U+0085, U+2028 and U+2029 are ordinary characters), so the line numbers
// agree with the protocol's.
//
// Character indices count Unicode scalar values from the start of the text:
// a character starts at every byte that is not a UTF-8 continuation byte.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

class TextBuffer {
public:
    TextBuffer();
    explicit TextBuffer(std::string text);

    const std::string& text() const { return text_; }

    // Always at least 1: the empty text has one empty line, and a text that
    // ends with a line ending has an empty last line.
    std::size_t line_count() const { return line_start_bytes_.size(); }

    // The line's characters without its ending. `line` must be below line_count().
    std::string_view line_content(std::size_t line) const;

    std::size_t line_start_byte(std::size_t line) const { return line_start_bytes_[line]; }
    std::size_t line_start_char(std::size_t line) const { return line_start_chars_[line]; }

    std::size_t char_count() const { return char_count_; }

    // The byte offset where character `char_index` starts; the text's size
    // for an index at or past the end.
    std::size_t char_to_byte(std::size_t char_index) const;

    // Replaces the characters from `start_char` up to, not including,
    // `end_char` with `replacement`. Indices past the end are clamped; an end
    // before the start is taken as the start (nothing removed).
    void replace(std::size_t start_char, std::size_t end_char, std::string_view replacement);

    // Replaces the whole text.
    void assign(std::string text);

private:
    void reindex();

    std::string text_;
    std::vector<std::size_t> line_start_bytes_;
    std::vector<std::size_t> line_start_chars_;
    std::vector<std::size_t> line_end_bytes_;  // end of each line's content, before its ending
    std::size_t char_count_ = 0;
};

}  // namespace vorlane
