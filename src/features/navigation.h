#pragma once
// Where a message lives: its catalog entries (template first, then the
// translations by locale) and its call sites. Definition and references
// answer these lists. (The catalog line lookups rename and references start
// from live in features/catalog_text/entry_at_line.h, included here.)
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_key.h"
#include "extract/extracted_call.h"
#include "features/catalog_text/entry_at_line.h"
#include "features/message_at_cursor.h"
#include "features/source_document.h"
#include "util/byte_range.h"

namespace vorlane {

// The entry's place as the editor is shown it: its file's URI, zero width at
// column 0 of the msgid keyword's line (line 1 and an unknown line 0 both give
// line 0). None when the path has no file URI.
std::optional<ByteLocation> catalog_location(const CatalogEntry& entry);

// The catalog places of a key: its template entries first (every template
// that holds it, least path first), then the translation entries sorted by
// locale alone (bytes, ascending; entries of one locale keep the index's
// order). Nothing merged.
std::vector<ByteLocation> catalog_locations(const CatalogIndex& index, const CatalogKey& key);

// Definition: the catalog places of the message of the call under the
// cursor; empty when no call with a msgid holds the cursor.
std::vector<ByteLocation> definition_locations(const std::vector<ExtractedCall>& calls, const BytePosition& cursor,
                                               const CatalogIndex& index);

// Definition at the cursor: a source call's catalog places; nothing in a
// catalog, whose entries are their own definition.
std::vector<ByteLocation> definition_at_cursor(const CursorDocument& document, const BytePosition& cursor,
                                               const CatalogIndex& index);

// One place references answer. Call sites count columns in the text of the
// source they were found in (`source`, an index into the list searched), so
// the caller converts them against that text; catalog places are at column 0.
struct ReferenceLocation {
    ByteLocation location;
    std::optional<std::size_t> source;  // none for a catalog place
    friend bool operator==(const ReferenceLocation&, const ReferenceLocation&) = default;
};

// The key's catalog places (every template that holds it), then every call
// site of the key (same msgid, same context, with a msgid range) in the given
// documents, in order. A place whose URI and start were listed before is
// left out; the first one stays.
std::vector<ReferenceLocation> reference_locations(const CatalogKey& key, const CatalogIndex& index,
                                                   std::span<const SourceDocument> sources);

}  // namespace vorlane
