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

}  // namespace vorlane
