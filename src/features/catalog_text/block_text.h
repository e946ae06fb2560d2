#pragma once
// What an entry block says in the text itself, and whether that agrees with
// the entry record the edits are built for. The fixes rewrite lines of the
// text on the strength of a record that was parsed elsewhere; they act only
// when the block, as written, is exactly that record in the plain layout the
// block scan understands. Anything else (an indented string line the scan
// does not see, a key written twice whose record carries the other
// occurrence's text, a record from an older text) leaves the entry alone.
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_key.h"
#include "features/catalog_text/catalog_lines.h"
#include "util/po_edit.h"

namespace vorlane {

// The strings of one block as written.
struct BlockStrings {
    std::optional<std::string> msgctxt;  // absent when there is none or it is empty
    std::string msgid;
    std::optional<std::string> msgid_plural;
    std::vector<std::string> msgstr;  // in index order

    friend bool operator==(const BlockStrings&, const BlockStrings&) = default;
};

// The block's strings, or none when its lines are not plain: every keyword
// line holds one well-formed string (escapes \\ \" \n \r \t only), the
// continuation lines run exactly up to the next keyword, a singular entry has
// one `msgstr`, a plural entry `msgstr[0]`, `msgstr[1]`, ... in order, and the
// line after the msgstr run is no indented string or msgstr line that a PO
// reader would still count to the entry.
std::optional<BlockStrings> read_block_strings(const CatalogLines& lines, const PoBlock& block);

// Whether the block as written is still the entry's message: the same
// context, msgid and plural (the forms may differ). An index older than the
// text must never make an edit land on another message.
bool block_holds_message(const CatalogLines& lines, const PoBlock& block, const CatalogEntry& entry);

// Whether the block as written holds exactly the entry's context, msgid,
// plural and forms. The header entry (empty msgid) never agrees: no fix
// touches it.
bool block_agrees_with_entry(const CatalogLines& lines, const PoBlock& block, const CatalogEntry& entry);

// Message keys (context, msgid) written more than once in a catalog: found
// twice among the blocks, or among the entries that are not obsolete (the
// loader gives a key written more than once an entry per occurrence).
class RepeatedKeys {
public:
    RepeatedKeys(const CatalogLines& lines, const std::vector<PoBlock>& blocks,
                 const std::vector<const CatalogEntry*>& entries);
    bool contains(const CatalogEntry& entry) const;

private:
    using Counts = std::unordered_map<CatalogKey, unsigned, CatalogKeyHash, CatalogKeyEqual>;
    Counts block_counts_;
    Counts entry_counts_;
};

}  // namespace vorlane
