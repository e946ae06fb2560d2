/*
 * Builds hover Markdown from a message key and its index rows. All three hover entry points go
 * through message_at_cursor with the MsgidLines reach and look up the index by the key it finds.
 * The source and catalog wrappers build a CursorDocument with empty text; this reach reads the
 * text for neither kind, since the source one has no language.
 */
#include "features/hover.h"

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
        // A row whose forms are all empty shows an em dash in place of its text.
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

std::optional<HoverText> hover_at_cursor(const CursorDocument& document, const BytePosition& cursor,
                                         const CatalogIndex& index) {
    const std::optional<MessageAtCursor> message = message_at_cursor(document, cursor, CatalogReach::MsgidLines);
    if (!message) return std::nullopt;
    // Only a source call carries a range; a catalog entry found with MsgidLines always yields
    // none.
    return HoverText{hover_markdown(message->key, message->plural, index.get(message->key)), message->range};
}

std::optional<HoverText> hover_for_source(const std::vector<ExtractedCall>& calls, const BytePosition& cursor,
                                          const CatalogIndex& index) {
    return hover_at_cursor(CursorDocument::source({}, calls, std::nullopt), cursor, index);
}

std::optional<HoverText> hover_for_catalog(const std::vector<const CatalogEntry*>& entries, std::uint32_t line,
                                           const CatalogIndex& index) {
    // Column 0 is enough here, because a catalog lookup reads only cursor.line.
    return hover_at_cursor(CursorDocument::catalog({}, entries), BytePosition{line, 0}, index);
}

}  // namespace vorlane
