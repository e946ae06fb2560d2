#pragma once
// Writes a command's text to a stream whole and flushes it, so that stdout
// and stderr interleave in the order the command wrote them.
#include <cstdio>
#include <string_view>

#include "util/control_escape.h"

namespace vorlane {

inline void write_text(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// One line of a command's messages, which may quote paths, catalog errors or
// values from the project: its control characters are escaped, so that it
// stays one line and sends the terminal no escape sequence.
inline void write_line(std::FILE* stream, std::string_view line) {
    write_text(stream, escape_control_chars(line) + "\n");
}

}  // namespace vorlane
