/*
 * Three line splitters over a string_view; the views returned point into the caller's text, which
 * must outlive them. line_start_offsets and split_lines treat LF, CR LF and a lone CR alike, so
 * their line counts agree.
 */
#include "util/lines.h"

namespace vorlane {

std::vector<std::size_t> line_start_offsets(std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            starts.push_back(i + 1);
        } else if (text[i] == '\r') {
            // CR LF counts as a single terminator: "a\r\nb" gives starts {0, 3}, not {0, 2, 3}.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            starts.push_back(i + 1);
        }
    }
    return starts;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // The last piece is always pushed, so "a\n" yields {"a", ""}.
    lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string_view> split_lines_lf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));  // a last line without LF keeps a trailing CR
            break;
        }
        std::string_view line = text.substr(start, end - start);
        // Only a CR right before the LF is dropped: "a\r\nb" gives {"a", "b"}.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace vorlane
