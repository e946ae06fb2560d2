#pragma once
// The message under an editor's cursor: the one lookup hover, definition,
// references, prepareRename and rename share. In a source document it is the
// call whose msgid argument holds the cursor; in a catalog document it is an
// entry found by the cursor's line, among the index's entries of that file.
// How far a catalog line reaches depends on what the answer is for
// (CatalogReach; features/catalog_text/entry_at_line.h states the lookups).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_key.h"
#include "extract/extracted_call.h"
#include "util/byte_range.h"
#include "util/file_kind.h"

namespace vorlane {

// A document as the features at the cursor read it: its text and either a
// source's calls or a catalog's entries. The pointers are borrowed.
struct CursorDocument {
    std::string_view text;
    // A source document: its calls in document order and its language (none
    // when it is neither Python nor a template; it then has no calls).
    const std::vector<ExtractedCall>* calls = nullptr;
    std::optional<SourceKind> source_kind;
    // A catalog document: the index's entries of its file, header included,
    // in the index's order. Null for a source.
    const std::vector<const CatalogEntry*>* entries = nullptr;

    static CursorDocument source(std::string_view text, const std::vector<ExtractedCall>& calls,
                                 std::optional<SourceKind> kind) {
        return CursorDocument{text, &calls, kind, nullptr};
    }
    static CursorDocument catalog(std::string_view text, const std::vector<const CatalogEntry*>& entries) {
        return CursorDocument{text, nullptr, std::nullopt, &entries};
    }
};

// Which lines of a catalog entry answer for it.
enum class CatalogReach {
    // Any line of the msgid's text (catalog_entry_at_line): what hover shows.
    MsgidLines,
    // The msgid keyword's line only (catalog_entry_on_msgid_line): where
    // references start.
    MsgidKeywordLine,
    // The text between `msgid "` and the last double quote of the keyword's
    // line, of an entry that is not obsolete (catalog_msgid_at_line): what a
    // rename replaces. The cursor's column does not matter.
    MsgidText,
};

struct MessageAtCursor {
    CatalogKey key;
    std::optional<std::string> plural;  // the call's or the entry's msgid_plural
    // In a source, the msgid argument as written (quotes included); in a
    // catalog, the msgid's text on its keyword line with MsgidText, none with
    // the other reaches.
    std::optional<ByteRange> range;
    // The language of a call whose msgid is a string literal: a name typed as
    // a literal of it means the literal's value. None in a catalog and for a
    // trans block, whose text is the message itself.
    std::optional<SourceKind> literal_kind;
    friend bool operator==(const MessageAtCursor&, const MessageAtCursor&) = default;
};

// The message under `cursor` (a line and a UTF-8 byte column of `text`; the
// server converts the client's position first). In a source, the first call
// in document order with a msgid and a msgid range holding the cursor (start
// inclusive, end exclusive); in a catalog, the entry `reach` finds on the
// cursor's line (never the header). None when nothing is there.
std::optional<MessageAtCursor> message_at_cursor(const CursorDocument& document, const BytePosition& cursor,
                                                 CatalogReach reach);

}  // namespace vorlane
