#pragma once
// The lines of a catalog text as the catalog edits count them: split at LF, a
// CR right before the LF belonging to the line break, no empty line after a
// final LF. Unlike a plain line list it remembers each line's break, so new
// lines written into a CRLF file get CRLF too.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vorlane {

struct CatalogLines {
    std::vector<std::string_view> content;  // each line without its break
    std::vector<std::string_view> breaks;  // "\n", "\r\n", or "" for a last line without one
    std::string_view default_break = "\n";  // the text's first break; "\n" when it has none

    std::size_t size() const { return content.size(); }
    // The line's content; empty for an index past the last line.
    std::string_view line(std::uint32_t index) const;
    // Byte length of the line without its break; 0 past the last line.
    std::uint32_t length(std::uint32_t index) const;
    // The break to write when a new line is put after (or in front of) this
    // line: its own break, else the text's first one.
    std::string_view break_of(std::uint32_t index) const;
};

// Views into `text`, which must outlive the result.
CatalogLines split_catalog_lines(std::string_view text);

}  // namespace vorlane
