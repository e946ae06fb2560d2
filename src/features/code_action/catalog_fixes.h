#pragma once
// Text edits to one gettext catalog: copy the msgid into the msgstr, remove or
// add the fuzzy flag, add missing plural forms, and the fixes `check --fix`
// applies. Pure functions over the catalog's text, its entry blocks and its
// entries; an edit that cannot be made safely is simply not produced.
//
// Edit positions: lines of the catalog text (split at LF) and UTF-8 byte
// columns excluding the line break, as apply_text_edits reads them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog_entry.h"
#include "util/lsp_types.h"
#include "util/po_edit.h"

namespace vorlane {

// The diagnostic codes `check --fix` acts on, in this order.
inline constexpr std::string_view FIXABLE_CODES[] = {"po/fuzzy", "po/plural-count", "po/format-mismatch",
                                                     "po/missing-translation"};
bool is_fixable_code(std::string_view code);

// A plural count above this is treated as unknown: no real language has it,
// and writing that many forms would bloat the file.
inline constexpr std::uint32_t kMaxPluralForms = 20;

// The catalog text split into lines, with the line break new lines must use
// ("\r\n" when the text's first line ends in CR LF, else "\n").
struct PoLines {
    std::vector<std::string_view> lines;  // without terminators; no empty line after a final LF
    std::string_view line_break = "\n";

    // Byte length of a line; 0 past the last line.
    std::uint32_t length(std::uint64_t line) const;
};
PoLines po_lines(std::string_view text);

// The first block with first_line <= line <= msgstr_last_line.
std::optional<PoBlock> block_at_line(const std::vector<PoBlock>& blocks, std::uint32_t line);

// The first entry whose line (1-based, not 0) is the block's msgid line + 1.
const CatalogEntry* entry_for_block(const std::vector<const CatalogEntry*>& entries, const PoBlock& block);

// nplurals of the first entry with an empty msgid (the header); none when
// absent, unreadable or above kMaxPluralForms.
std::optional<std::uint32_t> catalog_nplurals(const std::vector<const CatalogEntry*>& entries);

// Replaces every msgstr line of the block with the msgid (one line per plural
// form for plural entries: nplurals when known, else as many as there are).
TextEdit copy_msgid_edit(const PoBlock& block, const CatalogEntry& entry, const PoLines& lines,
                         std::optional<std::uint32_t> nplurals);

// Drops "fuzzy" from the block's flags line; the whole line goes when no flag
// remains. None when the block has no "#," line.
std::optional<TextEdit> remove_fuzzy_edit(const PoBlock& block, const PoLines& lines);

// Adds "fuzzy" in front of the block's flags, or a new "#, fuzzy" line above
// the entry (above its msgctxt line when it has one).
TextEdit mark_fuzzy_edit(const PoBlock& block, const PoLines& lines);

// Appends empty msgstr[i] lines up to nplurals, with the number added; none
// when the block already has enough forms.
std::optional<std::pair<TextEdit, std::uint32_t>> missing_plural_forms_edit(const PoBlock& block,
                                                                           std::uint32_t nplurals,
                                                                           const PoLines& lines);

// copy_msgid_edit for each (block, entry) pair, in order.
std::vector<TextEdit> bulk_copy_msgid_edits(const std::vector<std::pair<PoBlock, const CatalogEntry*>>& pairs,
                                            const PoLines& lines, std::optional<std::uint32_t> nplurals);

// What the text itself says about one block, read back to make sure a fix
// lands on the entry it was computed for.
struct BlockText {
    std::optional<std::string> msgctxt;  // absent also for an empty context
    std::string msgid;
    std::optional<std::string> msgid_plural;
    std::vector<std::string> msgstr;  // one value per msgstr line of the run
};

// None when the block's lines are not laid out the way the fixes expect (an
// indented continuation line after the msgstr run, a malformed string).
std::optional<BlockText> read_block_text(const PoBlock& block, const PoLines& lines);

// A fix request: the finding's 0-based line and its code.
using FixRequest = std::pair<std::uint32_t, std::string>;

// The edits `check --fix` makes to one catalog, given its whole text, its
// entries (loaded from that same text) and its fix requests. Every edit needs
// an entry matched to its block whose key and plural, read from the text,
// equal the entry's. At most one msgstr edit per block (a copy subsumes adding
// plural forms); copies only into blocks whose msgstr strings are all empty;
// no msgstr edit for a key written twice in the file. The edits never overlap.
std::vector<TextEdit> compute_fix_edits(std::string_view text, const std::vector<const CatalogEntry*>& entries,
                                        const std::vector<FixRequest>& findings);

}  // namespace vorlane
