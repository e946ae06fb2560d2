/*
 * Sends a cursor lookup to the catalog path or the source path, depending on which pointer the
 * CursorDocument carries. It wraps the call or entry found as a MessageAtCursor. Catalog lookups
 * go by line alone and use the entry_at_line helper that CatalogReach selects. Source lookups go
 * through call_at_cursor.
 */
#include "features/message_at_cursor.h"

#include "features/call_at_cursor.h"
#include "features/catalog_text/catalog_lines.h"
#include "features/catalog_text/entry_at_line.h"
#include "features/rename/rename_msgid.h"

namespace vorlane {

namespace {

std::optional<MessageAtCursor> source_message(const CursorDocument& document, const BytePosition& cursor) {
    const ExtractedCall* call = call_at_cursor(*document.calls, cursor);
    if (call == nullptr) return std::nullopt;
    std::optional<SourceKind> literal_kind;
    // literal_kind is set only when the language is known and the call is not a trans block;
    // without a source_kind, is_trans_block is not called.
    if (document.source_kind && !is_trans_block(*call, document.text, *document.source_kind)) {
        literal_kind = document.source_kind;
    }
    return MessageAtCursor{CatalogKey{*call->msgid, call->msgctxt}, call->msgid_plural, call->msgid_range,
                           literal_kind};
}

MessageAtCursor entry_message(const CatalogEntry& entry, std::optional<ByteRange> range) {
    return MessageAtCursor{entry.key(), entry.msgid_plural, range, std::nullopt};
}

std::optional<MessageAtCursor> catalog_message(const CursorDocument& document, std::uint32_t line, CatalogReach reach) {
    const std::vector<const CatalogEntry*>& entries = *document.entries;
    switch (reach) {
        case CatalogReach::MsgidLines:
            if (const CatalogEntry* entry = catalog_entry_at_line(entries, line)) return entry_message(*entry, {});
            return std::nullopt;
        case CatalogReach::MsgidKeywordLine:
            if (const CatalogEntry* entry = catalog_entry_on_msgid_line(entries, line)) {
                return entry_message(*entry, {});
            }
            return std::nullopt;
        case CatalogReach::MsgidText: {
            const CatalogLines lines = split_catalog_lines(document.text);
            std::optional<CatalogMsgid> msgid = catalog_msgid_at_line(entries, lines, line);
            if (!msgid) return std::nullopt;
            // The plural comes from the entry on the same keyword line, while the key and range
            // come from the msgid that catalog_msgid_at_line read from the text.
            const CatalogEntry* entry = catalog_entry_on_msgid_line(entries, line);
            return MessageAtCursor{std::move(msgid->key), entry->msgid_plural, msgid->range, std::nullopt};
        }
    }
    // This is reached only for a CatalogReach value outside the three cases.
    return std::nullopt;
}

}  // namespace

std::optional<MessageAtCursor> message_at_cursor(const CursorDocument& document, const BytePosition& cursor,
                                                 CatalogReach reach) {
    // A document with entries is read as a catalog even if it also has calls; with neither pointer
    // there is no message.
    if (document.entries != nullptr) return catalog_message(document, cursor.line, reach);
    if (document.calls != nullptr) return source_message(document, cursor);
    return std::nullopt;
}

}  // namespace vorlane
