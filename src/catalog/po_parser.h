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
//   faults are reported before a missing header.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vorlane {

inline constexpr std::string_view kPoMetadataError = "Metadata does not exist or is ill-formed";

struct PoMessage {
    std::string msgctxt;  // empty when the message has none
    std::string msgid;
    bool has_plural = false;
    std::string msgid_plural;
    std::string msgstr;  // the singular translation (empty for plural messages)
    std::vector<std::string> msgstr_plural;  // plural translations, index order
    std::vector<std::string> flags;  // items of the "#," lines, trimmed
};

struct PoCatalog {
    std::vector<PoMessage> messages;
};

// `line_offset` is subtracted from line numbers in error texts, for callers
// that parse a text with lines of their own put in front.
Result<PoCatalog> parse_po(std::string_view text, std::uint32_t line_offset = 0);

}  // namespace vorlane
