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
// (%25, %0D, %0A), so no input ends the command line or starts another;
// other control characters written as on a terminal (\u001B), since the
// job's log obeys escape sequences.
std::string github_message_escape(std::string_view text);

// A property value of a workflow command (title, file): as a message, and
// ":" and "," percent-encoded too (%3A, %2C), so a value cannot end the
// property list or add a property of its own.
std::string github_property_escape(std::string_view text);

}  // namespace vorlane
