#pragma once
// Writes a command's text to a stream whole and flushes it, so that stdout
// and stderr interleave in the order the command wrote them.
#include <cstdio>
#include <string_view>

namespace vorlane {

inline void write_text(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace vorlane
