#pragma once
// Places in a text as the engine counts them: 0-based lines and columns in
// UTF-8 bytes of the line. Extracted calls, diagnostics and catalog edits carry
// these. The editor's positions (UTF-16 units or UTF-8 bytes, as negotiated)
// are a different type (lsp/lsp_types.h); the two meet only in
// server/positions.h, which converts against the text the columns count in.
#include <compare>
#include <cstdint>
#include <string>

namespace vorlane {

struct BytePosition {
    std::uint32_t line = 0;
    std::uint32_t byte_column = 0;
    friend auto operator<=>(const BytePosition&, const BytePosition&) = default;
};

struct ByteRange {
    BytePosition start;
    BytePosition end;
    friend auto operator<=>(const ByteRange&, const ByteRange&) = default;
};

// Column 4294967295 stands for the end of the line in catalog edits.
inline constexpr std::uint32_t kEndOfLine = 4294967295u;

// A replacement of a byte range of a text (catalog edits and fixes).
struct ByteTextEdit {
    ByteRange range;
    std::string new_text;
    friend bool operator==(const ByteTextEdit&, const ByteTextEdit&) = default;
};

// A byte range in the document a URI names.
struct ByteLocation {
    std::string uri;
    ByteRange range;
    friend bool operator==(const ByteLocation&, const ByteLocation&) = default;
};

}  // namespace vorlane
