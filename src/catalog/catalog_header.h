#pragma once
// Which entry of a catalog file is its header, for the checks and the fixes
// alike: the first entry with an empty msgid that is not obsolete. An
// obsolete entry ("#~ msgid """) is a leftover, never the catalog's header,
// even when it stands first.
#include <span>
#include <string>

#include "catalog/catalog_entry.h"

namespace vorlane {

// The header entry among a file's entries, in file order; nullptr when none.
const CatalogEntry* catalog_header(std::span<const CatalogEntry* const> entries);
const CatalogEntry* catalog_header(std::span<const CatalogEntry> entries);

// The header's text: its forms joined (a parsed header has exactly one).
std::string catalog_header_text(const CatalogEntry& header);

}  // namespace vorlane
