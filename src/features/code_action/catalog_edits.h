#pragma once
// The text edits that change one entry of a catalog's text: copy the msgid
// into the msgstr, remove or set the fuzzy flag, add missing plural forms,
// and the bulk copy. Each builder works on the entry's block (scan_po_blocks)
// and the text's lines; a builder that cannot apply gives no edit. Edits count
// lines of the text and UTF-8 bytes of a line; an end-of-line column is always
// written as the line's real length (without a CR of its CRLF), so the edits
// mean the same to apply_text_edits and to an editor. New lines take the line
// break of the line they are written next to, so CRLF files stay CRLF.
// Pure functions.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/plural_forms.h"
#include "features/catalog_text/catalog_lines.h"
#include "features/catalog_text/entry_at_line.h"
#include "util/byte_range.h"
#include "util/po_edit.h"

namespace vorlane {

// A plural count above this is not believed: no language has more forms, and
// a header claiming millions would make the fixes write millions of lines.
inline constexpr std::uint32_t kMaxPluralForms = 20;

// The plural count declared by the header entry (catalog_header); none when
// there is no header, it has no Plural-Forms count, or the count exceeds
// kMaxPluralForms.
std::optional<std::uint32_t> catalog_nplurals(const std::vector<const CatalogEntry*>& entries);
std::optional<std::uint32_t> catalog_nplurals(const std::vector<CatalogEntry>& entries);

// What a catalog's header says about plural forms, read once per catalog:
// the count and the source text of each form.
struct CatalogPlurals {
    std::optional<std::uint32_t> nplurals;  // as catalog_nplurals
    PluralSources sources;  // from the same header's plural rule
};
CatalogPlurals catalog_plurals(const std::vector<const CatalogEntry*>& entries);
CatalogPlurals catalog_plurals(const std::vector<CatalogEntry>& entries);

// Replaces the entry's msgstr lines (continuations included) by the source
// text: one `msgstr "ID"` line, or for a plural entry `msgstr[i]` lines, each
// with its form's source (the msgid at index 0, unless form 0 serves plural
// counts in this catalog, and the plural at the others), as many as the
// header's count (when known, else as the block has; at least one).
ByteTextEdit copy_msgid_edit(const PoBlock& block, const CatalogEntry& entry, const CatalogLines& lines,
                             const CatalogPlurals& plurals);

// Drops "fuzzy" from the block's "#," line (for an entry with msgctxt the one
// above its msgctxt line), or the whole line with its break when nothing else
// is left on it. None when the block has no such line, or its flags line
// does not hold the item "fuzzy" (the flag then sits on another "#," line and
// rewriting this one would change nothing that matters).
std::optional<ByteTextEdit> remove_fuzzy_edit(const PoBlock& block, const CatalogLines& lines);

// Puts "fuzzy" first on the block's flags line, or inserts a "#, fuzzy" line
// above the entry: above its msgctxt line when it has one (PO allows no
// comment between msgctxt and msgid), else above its msgid line.
ByteTextEdit mark_fuzzy_edit(const PoBlock& block, const CatalogLines& lines);

struct PluralFormsEdit {
    ByteTextEdit edit;
    std::uint32_t added = 0;  // number of msgstr lines the edit appends
};

// Appends empty `msgstr[i]` lines for the indexes the plural block lacks up
// to `nplurals`. None for a block without msgid_plural, a block that already
// has enough forms, or a count above kMaxPluralForms.
std::optional<PluralFormsEdit> missing_plural_forms_edit(const PoBlock& block, const CatalogLines& lines,
                                                         std::uint32_t nplurals);

// copy_msgid_edit for each (block, entry) pair, in the given order. The pairs
// must come from distinct blocks.
std::vector<ByteTextEdit> bulk_copy_msgid_edits(const std::vector<std::pair<PoBlock, const CatalogEntry*>>& pairs,
                                                const CatalogLines& lines, const CatalogPlurals& plurals);

}  // namespace vorlane
