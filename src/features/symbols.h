#pragma once
// Messages as symbols: one per entry of a catalog file (the editor's outline
// of the catalog) and one per message of the workspace matching a query.
// Both read only the index.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_index.h"
#include "catalog/catalog_key.h"
#include "util/byte_range.h"

namespace vorlane {

// "ctx|id" for a message with a context, the id alone otherwise.
std::string symbol_name(const CatalogKey& key);

// "fuzzy" for a fuzzy entry; otherwise, when some form is not empty, the
// first form cut to 60 characters with "…" after a longer one; otherwise
// "untranslated".
std::string symbol_detail(const CatalogEntry& entry);

struct CatalogSymbol {
    std::string name;
    std::string detail;
    std::uint32_t line = 0;  // 0-based line of the msgid keyword (0 when unknown)
    friend bool operator==(const CatalogSymbol&, const CatalogSymbol&) = default;
};

// One symbol per entry the index holds for the file (obsolete ones included,
// equal keys not merged), the header left out; in the index's order.
std::vector<CatalogSymbol> document_symbols(const CatalogIndex& index, const std::filesystem::path& path);

// Whether a key is wanted for a query: the empty query wants every key;
// otherwise the fully lower-cased id, or failing that the lower-cased
// context, contains the lower-cased query. Lower-case the query once.
class SymbolQuery {
public:
    explicit SymbolQuery(std::string_view query);
    bool matches(const CatalogKey& key) const;

private:
    std::string lowered_;
    bool lowered_is_ascii_ = true;
};

bool matches_query(const CatalogKey& key, std::string_view query);

struct WorkspaceSymbolPlace {
    std::string name;
    ByteLocation location;  // zero width at column 0
    friend bool operator==(const WorkspaceSymbolPlace&, const WorkspaceSymbolPlace&) = default;
};

// The key's symbol, placed at its template entry (the least template path
// among domains) or else at its first translation entry; none when neither
// exists or the entry's path has no file URI.
std::optional<WorkspaceSymbolPlace> workspace_symbol_for_key(const CatalogIndex& index, const CatalogKey& key);

// Every key with a translation entry that the query wants, in the index's
// own order.
std::vector<WorkspaceSymbolPlace> workspace_symbols(const CatalogIndex& index, std::string_view query);

}  // namespace vorlane
