#include "features/hover.h"

#include "features/call_at_cursor.h"
#include "features/catalog_entry_at_line.h"
#include "features/translation_rows.h"

namespace vorlane {

std::string hover_markdown(const CatalogKey& key, const std::optional<std::string>& plural,
                           std::span<const CatalogEntry> rows) {
    std::string out = "**msgid** `" + key.msgid + "`\n";
    if (key.msgctxt) out += "\n**context** `" + *key.msgctxt + "`\n";
    if (plural) out += "\n**plural** `" + *plural + "`\n";
    out += '\n';
    if (rows.empty()) {
        out += "No translations found.";
        return out;
    }
    out += "| Locale | Domain | Translation |\n";
    out += "|--------|--------|-------------|\n";
    for (const CatalogEntry* row : rows_by_locale_and_domain(rows)) {
        const std::string_view text = first_nonempty_form(*row).value_or("\u2014");
        out += "| ";
        out += row->locale;
        out += " | ";
        out += row->domain;
        out += " | ";
        if (row->fuzzy) out += "\u26a0 ";
        out += text;
        out += " |\n";
    }
    return out;
}

std::optional<HoverText> hover_for_source(const std::vector<ExtractedCall>& calls, const BytePosition& cursor,
                                          const CatalogIndex& index) {
    const ExtractedCall* call = call_at_cursor(calls, cursor);
    if (call == nullptr) return std::nullopt;
    const CatalogKey key{*call->msgid, call->msgctxt};
    return HoverText{hover_markdown(key, call->msgid_plural, index.get(key)), call->msgid_range};
}

std::optional<HoverText> hover_for_catalog(const std::vector<const CatalogEntry*>& entries, std::uint32_t line,
                                           const CatalogIndex& index) {
    const CatalogEntry* entry = catalog_entry_at_line(entries, line);
    if (entry == nullptr) return std::nullopt;
    const CatalogKey key = entry->key();
    return HoverText{hover_markdown(key, entry->msgid_plural, index.get(key)), std::nullopt};
}

}  // namespace vorlane
