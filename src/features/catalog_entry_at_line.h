#pragma once
// The catalog entry a line of its file belongs to, counted from the msgid's
// own line breaks: an entry covers the lines from its msgid keyword's line
// down through one line per line of its msgid text.
#include <cstdint>
#include <vector>

#include "catalog/catalog_entry.h"

namespace vorlane {

// The first entry, in the given order, whose msgid span holds the 0-based
// `line`. An entry whose msgid text has n lines (split at LF, a final LF
// starting no further line) covers its 1-based `line` through `line` + n - 1,
// or its `line` alone when n is 0. The header (empty msgid) covers nothing.
// Null when no entry covers the line.
const CatalogEntry* catalog_entry_at_line(const std::vector<const CatalogEntry*>& entries, std::uint32_t line);

}  // namespace vorlane
