#include "features/catalog_entry_at_line.h"

#include <algorithm>

namespace vorlane {

namespace {

std::uint64_t msgid_line_count(const std::string& msgid) {
    if (msgid.empty()) return 0;
    const auto breaks = static_cast<std::uint64_t>(std::count(msgid.begin(), msgid.end(), '\n'));
    return msgid.back() == '\n' ? breaks : breaks + 1;
}

}  // namespace

const CatalogEntry* catalog_entry_at_line(const std::vector<const CatalogEntry*>& entries, std::uint32_t line) {
    // 64-bit, so the line after the last 32-bit line matches nothing.
    const std::uint64_t target = std::uint64_t{line} + 1;
    for (const CatalogEntry* entry : entries) {
        // The header's text is the catalog's metadata, not a message to show.
        if (entry->msgid.empty()) continue;
        const std::uint64_t first = entry->line;
        const std::uint64_t last = first + std::max<std::uint64_t>(msgid_line_count(entry->msgid), 1) - 1;
        if (target >= first && target <= last) return entry;
    }
    return nullptr;
}

}  // namespace vorlane
