#pragma once
// Our own gettext PO parser. It works on a string view, keeps no state
// between calls (safe to call from any thread) and never interprets the
// header's content.
//
// Contract:
// - every message, translated or not, in the order in which its key first
//   occurs, carrying the content of the key's last occurrence; the key is the
//   context (empty means none), the id and, for a plural message, the plural id;
// - lines beginning with "#~" (obsolete entries) are invisible;
// - strings know only the escapes \" \\ \n \r \t; any other escape is an error;
// - when the first entry as read is not a header (no context, empty id, not
//   plural, non-empty msgstr) the parse fails with exactly kPoMetadataError;
// - every other fault fails with "line N: cause" (N 1-based), and syntax
//   faults are reported before a missing header. The error carries N and the
//   cause apart as well, for callers that place the fault in the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorlane {

inline constexpr std::string_view kPoMetadataError = "Metadata does not exist or is ill-formed";

// Why a text did not parse.
struct PoParseError {
    std::uint32_t line = 0;  // the 1-based line of the fault; 0 for the missing header
    std::string cause;  // without the line: "unterminated string", or kPoMetadataError
    // The error as the contract words it: "line N: cause", or the cause
    // alone when it names no line.
    std::string text() const;
};

struct PoMessage {
    std::string msgctxt;  // empty when the message has none
    std::string msgid;
    bool has_plural = false;
    std::string msgid_plural;
    std::string msgstr;  // the singular translation (empty for plural messages)
    std::vector<std::string> msgstr_plural;  // plural translations, index order
    std::vector<std::string> flags;  // items of the "#," lines, trimmed
    // 1-based line of the msgid keyword of the key's first occurrence, and
    // those of its later occurrences in order (none when it occurs once).
    std::uint32_t line = 0;
    std::vector<std::uint32_t> later_lines;
};

struct PoCatalog {
    std::vector<PoMessage> messages;
    // False when the text holds something the loader's own line scan reads
    // differently (a blank line inside an entry's context or id, a keyword
    // line among obsolete lines, a keyword without one space after it, one
    // id and context both with and without a plural): the loader then finds
    // the lines by that scan instead of taking `line` and `later_lines`.
    bool lines_as_scanned = true;
    // Lines starting "#~ msgid " or "#~msgid " (after leading blanks); the byte
    // offset (the text's size when none) and the 1-based line of the first "#~" line.
    std::size_t obsolete_id_lines = 0;
    std::size_t first_obsolete_offset = 0;
    std::uint32_t first_obsolete_line = 0;
};

// `line_offset` is subtracted from line numbers in error texts, for callers
// that parse a text with lines of their own put in front.
Result<PoCatalog, PoParseError> parse_po(std::string_view text, std::uint32_t line_offset = 0);

}  // namespace vorlane
