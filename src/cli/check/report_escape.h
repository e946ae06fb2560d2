#pragma once
// Escaping for the machine-readable check reports.
#include <string>
#include <string_view>

namespace vorlane {

// The body of a JSON string: quote, backslash, newline, carriage return and
// tab as short escapes, other characters below U+0020 as \u00XX; everything
// else unchanged. Bytes that are not valid UTF-8 become U+FFFD, so the
// output always parses.
std::string json_escape(std::string_view text);

// XML text and attribute escaping: & < > " ' as entities (the ampersand
// first). Characters XML 1.0 forbids (controls other than tab, LF and CR,
// U+FFFE, U+FFFF) and invalid UTF-8 become U+FFFD, so the document stays
// well-formed.
std::string xml_escape(std::string_view text);

// The message of a GitHub workflow command: "%", CR and LF percent-encoded
// (%25, %0D, %0A), so no input ends the command line or starts another.
std::string github_message_escape(std::string_view text);

// A property value of a workflow command (title, file): as a message, and
// ":" and "," percent-encoded too (%3A, %2C), so a value cannot end the
// property list or add a property of its own.
std::string github_property_escape(std::string_view text);

// A path or message on one line of a line-oriented report ("concise",
// "pylint"): LF and CR as \n and \r, every other control character (tab
// aside) and U+2028, U+2029 as \uXXXX, so no input starts a line of its own
// (a forged finding for the tools that read these lines) or moves a
// terminal's cursor. Everything else, invalid bytes included, is unchanged.
std::string line_escape(std::string_view text);

}  // namespace vorlane
