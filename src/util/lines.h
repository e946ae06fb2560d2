#pragma once
// Line splitting. Two conventions are in use and must not be mixed up:
// - split_lines: a line ends at LF, CR LF or a lone CR (what editors and the
//   protocol consider a line);
// - split_lines_lf: a line ends only at LF, a CR right before it is dropped
//   and a final LF does not start an empty last line (PO text handling).
#include <cstddef>
#include <string_view>
#include <vector>

namespace vorlane {

// Lines without their terminators. An empty text has one empty line; a text
// ending in a terminator has an empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

// Byte offsets where each line (as split_lines counts them) starts.
std::vector<std::size_t> line_start_offsets(std::string_view text);

// Lines split at LF only, CR before LF removed, no empty line after a final LF.
// An empty text has no lines.
std::vector<std::string_view> split_lines_lf(std::string_view text);

}  // namespace vorlane
