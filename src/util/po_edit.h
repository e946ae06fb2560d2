#pragma once
// Text primitives for changing PO files without parsing them into entries:
// applying text edits, finding the line span of every entry, escaping PO
// string bodies, reading the plural count of a header, and the pieces of the
// remove-fuzzy and plural-completion fixes. All functions are pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/byte_range.h"
#include "util/result.h"

namespace vorlane {

// The line span of one entry in raw PO text; all lines 0-based. Lines are
// split at LF, a CR before the LF belonging to the line break.
struct PoBlock {
    std::optional<std::uint32_t> flags_line;  // the entry's "#," comment, when found above it
    bool has_plural = false;
    std::optional<std::uint32_t> plural_line;  // the msgid_plural line; set exactly when has_plural
    std::uint64_t msgstr_count = 0;  // lines of the msgstr run that begin with "msgstr"
    std::uint32_t first_line = 0;  // flags_line, else msgctxt_line, else msgid_line
    std::uint32_t msgid_line = 0;
    std::uint32_t msgstr_first_line = 0;
    std::uint32_t msgstr_last_line = 0;  // continuation lines of the last msgstr included
    // The entry's msgctxt keyword line, when the entry has one directly above
    // its msgid. A new flags comment for such an entry belongs above this
    // line: PO allows no comment between msgctxt and msgid.
    std::optional<std::uint32_t> msgctxt_line;

    std::uint32_t start_line() const { return first_line; }
    // Where a new "#," line is inserted when the entry has none.
    std::uint32_t flags_insert_line() const { return msgctxt_line.value_or(msgid_line); }

    friend bool operator==(const PoBlock&, const PoBlock&) = default;
};

// Applies LSP text edits whose lines are lines of `text` (split at LF) and
// whose characters count UTF-8 bytes of the line; a character past the end of
// the line (kEndOfLine included) means the end of the line, before its LF (a
// CR stays part of the line); a line past the last one means the end of the
// text. Every offset is taken from the unchanged text; the edits are applied
// from the highest start offset down, edits with equal starts in their given
// order (so of two inserts at one point, the second-given text ends up first).
// Refused with an error, nothing applied: an edit whose end precedes its
// start, edits that overlap (at one start offset only the first-given edit may
// replace text; the others must be insertions), and an offset inside a UTF-8
// character.
Result<std::string> apply_text_edits(std::string_view text, const std::vector<ByteTextEdit>& edits);

// The blocks of every entry whose "msgid \"" line (column 0) is followed by
// a msgstr run; in text order. The header entry yields a block too.
std::vector<PoBlock> scan_po_blocks(std::string_view text);

// The body of a PO string literal (no enclosing quotes): backslash, double
// quote, LF and tab escaped; every other character, CR included, unchanged.
std::string escape_po_string(std::string_view text);

// The count of the first usable "nplurals=" item of a "Plural-Forms:" header
// line; none when the deciding item is not an unsigned 32-bit decimal.
std::optional<std::uint32_t> parse_nplurals(std::string_view header);

// The items of a flags comment (text after "#,"), trimmed, without "fuzzy";
// empty items kept.
std::vector<std::string> flags_without_fuzzy(std::string_view flags_text);

// `msgstr[i] "TEXT"` for each text of `forms`, i being its index: TEXT is
// inserted as given (escape it first). No line feeds.
std::vector<std::string> plural_msgstr_lines(const std::vector<std::string>& forms);

}  // namespace vorlane
