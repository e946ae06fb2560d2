#pragma once
// Hover: a message's id, context and plural with a table of its translations
// in every loaded catalog, for the gettext call under the cursor in a source
// document or for the entry under the cursor in a catalog.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "extract/extracted_call.h"
#include "features/message_at_cursor.h"
#include "util/byte_range.h"

namespace vorlane {

struct HoverText {
    std::string markdown;
    std::optional<ByteRange> range;  // the call's msgid range; none in a catalog
    friend bool operator==(const HoverText&, const HoverText&) = default;
};

// The Markdown of a message: its msgid, then its context and plural when it
// has them, then "No translations found." or a table with one row per entry
// (locale, domain, the first non-empty form or "—", "⚠ " before the text of a
// fuzzy entry), rows ordered by locale and domain. Nothing is escaped.
std::string hover_markdown(const CatalogKey& key, const std::optional<std::string>& plural,
                           std::span<const CatalogEntry> rows);

// The hover of the message under the cursor (message_at_cursor, a catalog
// line reaching over the msgid's lines): a source call's hover carries its
// msgid range, a catalog entry's none.
std::optional<HoverText> hover_at_cursor(const CursorDocument& document, const BytePosition& cursor,
                                         const CatalogIndex& index);

// The hover of the first call with a msgid whose msgid range holds `cursor`
// (a byte column); none when no call does.
std::optional<HoverText> hover_for_source(const std::vector<ExtractedCall>& calls, const BytePosition& cursor,
                                          const CatalogIndex& index);

// The hover of the entry whose msgid lines hold the 0-based `line`, among the
// entries of one catalog file; none when no entry does (the header never does).
std::optional<HoverText> hover_for_catalog(const std::vector<const CatalogEntry*>& entries, std::uint32_t line,
                                           const CatalogIndex& index);

}  // namespace vorlane
