/*
 * Answers definition and references for a message key. Catalog places come from the index's
 * entries: template entries first, then translation rows as ordered by rows_by_locale. Call-site
 * places come from the extracted calls of the searched source documents. definition_locations
 * wraps a bare call list as a source document and delegates to definition_at_cursor, which finds
 * the message under the cursor and returns its catalog places. reference_locations joins catalog
 * places and matching call sites, keeping only the first place seen at each URI and start.
 */
#include "features/navigation.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "features/translation_rows.h"
#include "util/uri.h"

namespace vorlane {

std::optional<ByteLocation> catalog_location(const CatalogEntry& entry) {
    auto uri = path_to_uri(entry.path.get());
    if (!uri) return std::nullopt;
    const std::uint32_t line = entry.line == 0 ? 0 : entry.line - 1;
    return ByteLocation{std::move(*uri), ByteRange{{line, 0}, {line, 0}}};
}

std::vector<ByteLocation> catalog_locations(const CatalogIndex& index, const CatalogKey& key) {
    std::vector<ByteLocation> locations;
    for (const CatalogEntry* template_entry : index.template_entries(key)) {
        // An entry whose path gives no URI is skipped without a placeholder, so the list can be
        // shorter than the entry count.
        if (auto location = catalog_location(*template_entry)) locations.push_back(std::move(*location));
    }
    // Translation rows follow all template places, in the order rows_by_locale gives them.
    for (const CatalogEntry* entry : rows_by_locale(index.get(key))) {
        if (auto location = catalog_location(*entry)) locations.push_back(std::move(*location));
    }
    return locations;
}

std::vector<ByteLocation> definition_locations(const std::vector<ExtractedCall>& calls, const BytePosition& cursor,
                                               const CatalogIndex& index) {
    // The document is built from the calls alone, so only call ranges can match the cursor.
    return definition_at_cursor(CursorDocument::source({}, calls, std::nullopt), cursor, index);
}

std::vector<ByteLocation> definition_at_cursor(const CursorDocument& document, const BytePosition& cursor,
                                               const CatalogIndex& index) {
    // A document with catalog entries is a catalog; its entries are their own definition, so
    // nothing is answered.
    if (document.entries != nullptr) return {};
    const std::optional<MessageAtCursor> message = message_at_cursor(document, cursor, CatalogReach::MsgidLines);
    if (!message) return {};
    return catalog_locations(index, message->key);
}

std::vector<ReferenceLocation> reference_locations(const CatalogKey& key, const CatalogIndex& index,
                                                   std::span<const SourceDocument> sources) {
    std::vector<ReferenceLocation> locations;
    // (URI, start line, start column) of every place listed so far.
    std::set<std::tuple<std::string, std::uint32_t, std::uint32_t>> seen;
    const auto add = [&](ByteLocation location, std::optional<std::size_t> source) {
        const auto start = location.range.start;
        // Only URI and start are compared, so a later place with the same start but another end is
        // dropped. Catalog places go in first and win such ties.
        if (!seen.emplace(location.uri, start.line, start.byte_column).second) return;
        locations.push_back(ReferenceLocation{std::move(location), source});
    };
    for (ByteLocation& place : catalog_locations(index, key)) add(std::move(place), std::nullopt);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (const ExtractedCall& call : sources[i].file.calls) {
            // A call needs both a msgid and its range, and the context must match exactly: a
            // missing context differs from an empty one.
            if (!call.msgid || !call.msgid_range || *call.msgid != key.msgid || call.msgctxt != key.msgctxt) continue;
            // The source index is kept so the caller can convert columns against that document's
            // text.
            add(ByteLocation{sources[i].file.uri, *call.msgid_range}, i);
        }
    }
    return locations;
}

}  // namespace vorlane
