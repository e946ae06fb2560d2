#pragma once
// The catalog entry a line of a catalog's text stands for. Three questions,
// three answers; they differ on purpose:
//
// - catalog_entry_at_line: any line of the msgid's text, counted from the
//   msgid's own line breaks (the entry's record, not the text): what hover
//   shows. Obsolete entries answer too.
// - catalog_entry_on_msgid_line (and catalog_msgid_at_line on top of it):
//   the msgid keyword's line only, continuation lines never: where
//   references and rename start. catalog_msgid_at_line also wants the text
//   between the quotes on that line and an entry that is not obsolete.
// - block_at_line with entry_for_block: the whole block as written, from its
//   flags line down to its last msgstr line (the text's scan, not the
//   records): what the code actions and the catalog edits work on.
//
// Lines are 0-based; an entry's `line` is 1-based (0: unknown, never
// matching). The header (empty msgid) answers none of the entry lookups.
#include <cstdint>
#include <optional>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_key.h"
#include "features/catalog_text/catalog_lines.h"
#include "util/byte_range.h"
#include "util/po_edit.h"

namespace vorlane {

// The first entry, in the given order, whose msgid span holds `line`. An
// entry whose msgid text has n lines (split at LF, a final LF starting no
// further line) covers its `line` through `line` + n - 1, or its `line` alone
// when n is 0. Null when no entry covers the line.
const CatalogEntry* catalog_entry_at_line(const std::vector<const CatalogEntry*>& entries, std::uint32_t line);

// The first entry, in the given order, whose msgid keyword stands on `line`
// and that is a message (not the header). Null when none does.
const CatalogEntry* catalog_entry_on_msgid_line(const std::vector<const CatalogEntry*>& entries, std::uint32_t line);

// The msgid a rename can start from on a catalog line: the entry whose msgid
// keyword stands on `line` (neither the header nor an obsolete entry) and,
// on that line, the text between `msgid "` and the line's last double quote.
// None when the line holds no such text: the first line of a multi-line
// msgid holds an empty string and is not renamable from the catalog.
struct CatalogMsgid {
    ByteRange range;
    CatalogKey key;
    friend bool operator==(const CatalogMsgid&, const CatalogMsgid&) = default;
};
std::optional<CatalogMsgid> catalog_msgid_at_line(const std::vector<const CatalogEntry*>& entries,
                                                  const CatalogLines& lines, std::uint32_t line);

// The first block, in text order, whose lines (its flags line down to its
// last msgstr line) hold `line`.
std::optional<PoBlock> block_at_line(const std::vector<PoBlock>& blocks, std::uint32_t line);

// The first entry, in the given order, whose msgid keyword stands on the
// block's msgid line (an entry with line 0 never matches); nullptr when none.
const CatalogEntry* entry_for_block(const std::vector<const CatalogEntry*>& entries, const PoBlock& block);
const CatalogEntry* entry_for_block(const std::vector<CatalogEntry>& entries, const PoBlock& block);

}  // namespace vorlane
