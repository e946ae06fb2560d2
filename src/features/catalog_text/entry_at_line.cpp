/*
 * Maps 0-based lines of a catalog's text to entry records and scanned blocks by linear scans,
 * comparing each entry's 1-based line with the line plus one. catalog_msgid_at_line builds on
 * catalog_entry_on_msgid_line and the split lines to give the byte range inside the msgid's
 * quotes. One private template serves both entry_for_block overloads, and the deref overloads make
 * pointer and value vectors look alike to it.
 */
#include "features/catalog_text/entry_at_line.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace vorlane {

namespace {

// Example: "a\nb" has one LF and no final one, so it counts 2 lines; "a\n" counts 1.
std::uint64_t msgid_line_count(const std::string& msgid) {
    if (msgid.empty()) return 0;
    const auto breaks = static_cast<std::uint64_t>(std::count(msgid.begin(), msgid.end(), '\n'));
    return msgid.back() == '\n' ? breaks : breaks + 1;
}

const CatalogEntry& deref(const CatalogEntry* entry) { return *entry; }
const CatalogEntry& deref(const CatalogEntry& entry) { return entry; }

template <typename Entries>
const CatalogEntry* find_entry_for_block(const Entries& entries, const PoBlock& block) {
    // The +1 turns the block's 0-based msgid line into the 1-based numbering of entry.line, in 64
    // bits so the largest 32-bit line cannot wrap.
    const std::uint64_t wanted = static_cast<std::uint64_t>(block.msgid_line) + 1;
    for (const auto& item : entries) {
        const CatalogEntry& entry = deref(item);
        if (entry.line != 0 && entry.line == wanted) return &entry;
    }
    return nullptr;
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

const CatalogEntry* catalog_entry_on_msgid_line(const std::vector<const CatalogEntry*>& entries, std::uint32_t line) {
    for (const CatalogEntry* entry : entries) {
        // The subtraction comes only after the 0 check, so an unknown line can never wrap around
        // and match.
        if (entry->line != 0 && entry->line - 1 == line && !entry->msgid.empty()) return entry;
    }
    return nullptr;
}

std::optional<CatalogMsgid> catalog_msgid_at_line(const std::vector<const CatalogEntry*>& entries,
                                                  const CatalogLines& lines, std::uint32_t line) {
    const CatalogEntry* entry = catalog_entry_on_msgid_line(entries, line);
    if (entry == nullptr || entry->obsolete || line >= lines.size()) return std::nullopt;
    const std::string_view text = lines.line(line);
    const std::size_t keyword = text.find("msgid \"");
    const std::size_t last_quote = text.rfind('"');
    // The value starts 7 bytes past the keyword, just after `msgid "`. Requiring the last quote
    // beyond that rejects `msgid ""`, whose closing quote sits at exactly keyword + 7.
    if (keyword == std::string_view::npos || last_quote == std::string_view::npos || last_quote <= keyword + 7) {
        return std::nullopt;
    }
    const auto start = static_cast<std::uint32_t>(keyword + 7);
    const auto end = static_cast<std::uint32_t>(last_quote);
    // The range lies on one line, is half-open, and counts bytes of the escaped text as written,
    // not of the unescaped msgid.
    return CatalogMsgid{ByteRange{{line, start}, {line, end}}, entry->key()};
}

std::optional<PoBlock> block_at_line(const std::vector<PoBlock>& blocks, std::uint32_t line) {
    for (const PoBlock& block : blocks) {
        // The first match wins, and the block is returned by copy.
        if (block.first_line <= line && line <= block.msgstr_last_line) return block;
    }
    return std::nullopt;
}

const CatalogEntry* entry_for_block(const std::vector<const CatalogEntry*>& entries, const PoBlock& block) {
    return find_entry_for_block(entries, block);
}

const CatalogEntry* entry_for_block(const std::vector<CatalogEntry>& entries, const PoBlock& block) {
    return find_entry_for_block(entries, block);
}

}  // namespace vorlane
