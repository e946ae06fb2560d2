/*
 * Builds editor symbols from the catalog index without changing it. document_symbols turns each
 * entry of one catalog file, the header left out, into a symbol named by symbol_name and described
 * by symbol_detail. workspace_symbols runs every key of the index through one SymbolQuery and
 * places each key it keeps with workspace_symbol_for_key. SymbolQuery lower-cases the query once,
 * and for ASCII texts it matches without building a lower-cased copy.
 */
#include "features/symbols.h"

#include <algorithm>

#include "features/navigation.h"
#include "util/unicode.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// The limit is counted in decoded UTF-8 characters, not bytes.
constexpr std::size_t kDetailCharacters = 60;

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether ASCII `text`, lower-cased, contains the lower-cased ASCII `needle`,
// without building the lower-cased copy (lower-casing ASCII fully gives
// ASCII lower-casing, so this agrees with the full comparison).
bool ascii_lower_contains(std::string_view text, std::string_view needle) {
    // A needle longer than the text cannot fit; returning here also keeps `last` from wrapping
    // around as an unsigned value. An empty needle matches at i = 0.
    if (needle.size() > text.size()) return false;
    const std::size_t last = text.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        std::size_t j = 0;
        while (j < needle.size() && ascii_lower_char(text[i + j]) == needle[j]) ++j;
        if (j == needle.size()) return true;
    }
    return false;
}

}  // namespace

std::string symbol_name(const CatalogKey& key) {
    if (!key.msgctxt) return key.msgid;
    return *key.msgctxt + "|" + key.msgid;
}

std::string symbol_detail(const CatalogEntry& entry) {
    // A fuzzy entry shows "fuzzy" even when it has a translation.
    if (entry.fuzzy) return "fuzzy";
    const bool translated =
        std::any_of(entry.msgstr.begin(), entry.msgstr.end(), [](const std::string& form) { return !form.empty(); });
    if (!translated) return "untranslated";
    const std::string& first = entry.msgstr.front();
    std::size_t characters = 0;
    std::size_t cut = first.size();
    for (std::size_t offset = 0; offset < first.size();) {
        if (characters == kDetailCharacters) {
            cut = offset;
            break;
        }
        // Taking at least one byte per step keeps the loop advancing even when the decoder reports
        // zero length. For example, a 61-character form reaches characters == 60 at the start of
        // its 61st character and is cut there; a form of exactly 60 characters runs to its end and
        // is returned whole.
        offset += std::max<std::size_t>(1, decode_utf8_at(first, offset).byte_length);
        ++characters;
    }
    if (cut == first.size()) return first;
    return first.substr(0, cut) + "\u2026";
}

std::vector<CatalogSymbol> document_symbols(const CatalogIndex& index, const std::filesystem::path& path) {
    std::vector<CatalogSymbol> symbols;
    for (const CatalogEntry* entry : entries_in_catalog_file(index, path)) {
        // An empty msgid is the catalog header's entry, which gets no symbol.
        if (entry->msgid.empty()) continue;
        symbols.push_back(
            CatalogSymbol{symbol_name(entry->key()), symbol_detail(*entry), entry->line == 0 ? 0 : entry->line - 1});
    }
    return symbols;
}

SymbolQuery::SymbolQuery(std::string_view query)
    : lowered_(to_lower_full(query)), lowered_is_ascii_(is_ascii(lowered_)) {}

bool SymbolQuery::matches(const CatalogKey& key) const {
    if (lowered_.empty()) return true;
    const auto contains = [&](std::string_view text) {
        // Lower-casing ASCII text yields ASCII, so a query whose lowered form is not ASCII can
        // never occur in it; that case is refused without any work.
        if (is_ascii(text)) return lowered_is_ascii_ && ascii_lower_contains(text, lowered_);
        // Non-ASCII text needs full Unicode lower-casing, which builds a copy of the text.
        return to_lower_full(text).find(lowered_) != std::string::npos;
    };
    return contains(key.msgid) || (key.msgctxt && contains(*key.msgctxt));
}

bool matches_query(const CatalogKey& key, std::string_view query) { return SymbolQuery(query).matches(key); }

std::optional<WorkspaceSymbolPlace> workspace_symbol_for_key(const CatalogIndex& index, const CatalogKey& key) {
    // The template entry comes first; only a key without one falls back to its first translation
    // entry.
    const CatalogEntry* entry = index.template_entry(key);
    if (entry == nullptr) {
        const std::span<const CatalogEntry> entries = index.get(key);
        if (entries.empty()) return std::nullopt;
        entry = &entries.front();
    }
    auto location = catalog_location(*entry);
    if (!location) return std::nullopt;
    return WorkspaceSymbolPlace{symbol_name(key), std::move(*location)};
}

std::vector<WorkspaceSymbolPlace> workspace_symbols(const CatalogIndex& index, std::string_view query) {
    const SymbolQuery wanted(query);
    std::vector<WorkspaceSymbolPlace> symbols;
    // Results follow the iteration order of by_key.
    for (const auto& [key, entries] : index.by_key) {
        if (!wanted.matches(key)) continue;
        if (auto symbol = workspace_symbol_for_key(index, key)) symbols.push_back(std::move(*symbol));
    }
    return symbols;
}

}  // namespace vorlane
