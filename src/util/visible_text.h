#pragma once
// Text from outside (a path, a configuration value, another program's
// output) made safe to show on a terminal or in an editor's message: control
// characters are written as escapes, so that a directory named with an
// escape sequence cannot recolour the terminal or move its cursor, and a
// line break in a name cannot start a line of its own that reads like ours.
//
// The escapes are those of the configuration warnings: \n, \r and \t, and
// \uXXXX for the other C0 controls, DEL and the C1 controls (U+0080 to
// U+009F, which some terminals obey too). Bytes that are not valid UTF-8
// become U+FFFD first (a lone 0x9b is a control to an 8-bit terminal).
#include <string>
#include <string_view>

namespace vorlane {

// Every control character escaped: one line.
std::string visible_text(std::string_view text);

// Every control character escaped but line breaks ("\n") and tabs: a
// message of several lines, such as a tool's error output.
std::string visible_lines(std::string_view text);

}  // namespace vorlane
