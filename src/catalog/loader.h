#pragma once
// Loading one catalog (".po") or template (".pot") into CatalogEntry records:
// the header entry first, then the messages in order of first occurrence (a
// key written more than once gives one entry per occurrence, each carrying
// its own line), then the obsolete "#~" entries. A catalog without a header is parsed again with a
// minimal header in front, so it still loads (without a header entry).
// Failures say why and where (CatalogLoadError); nothing here throws.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_key.h"
#include "catalog/po_parser.h"
#include "util/file_io.h"
#include "util/result.h"

namespace vorlane {

// Why a catalog did not load, and where. Its message() is the text `check`
// prints: "PATH: CAUSE", CAUSE being the parser's "line N: cause" or the
// read error.
struct CatalogLoadError {
    std::string path;  // the path as the caller passed it, as text
    // The 1-based line of the fault in the text that was loaded (the file's
    // or the one handed in); 0 when the cause names no line (the file could
    // not be read, or is not UTF-8).
    std::uint32_t line = 0;
    std::string reason;  // without the path or the line: "unterminated string"

    // "line N: reason", or the reason alone when there is no line.
    std::string cause() const;
    // "PATH: CAUSE".
    std::string message() const;

    friend bool operator==(const CatalogLoadError&, const CatalogLoadError&) = default;
};

template <typename T>
using LoadResult = Result<T, CatalogLoadError>;

// Message key -> 1-based line of its msgid keyword (first occurrence).
using LineMap = std::unordered_map<CatalogKey, std::uint32_t, CatalogKeyHash, CatalogKeyEqual>;

LoadResult<std::vector<CatalogEntry>> load_catalog_file(const std::filesystem::path& path, std::string_view locale,
                                                        std::string_view domain);

// The same for a caller that may rewrite the file later: `as_read` receives
// the bytes the entries were loaded from and the identity of their file
// (anything but a regular file is refused). Left as it was on failure.
LoadResult<std::vector<CatalogEntry>> load_catalog_file(const std::filesystem::path& path, std::string_view locale,
                                                        std::string_view domain, FileRead& as_read);

LoadResult<std::vector<CatalogEntry>> load_catalog_text(std::string_view text, const std::filesystem::path& path,
                                                        std::string_view locale, std::string_view domain);

LineMap scan_po_entry_lines(std::string_view text);

// Parses with the header retry. A text loads exactly when this succeeds.
LoadResult<PoCatalog> parse_po_text(std::string_view text, const std::filesystem::path& path);

// `text` is the text that was read or handed in (never one with a header put in
// front). Every line is found by scanning `text` again, whatever `parsed`
// knows: the same entries load_catalog_text gives in its one pass.
std::vector<CatalogEntry> build_catalog_from_po(PoCatalog parsed, const LineMap& line_map, std::string_view text,
                                                const std::filesystem::path& path, std::string_view locale,
                                                std::string_view domain);

// The value of one quoted PO string (blanks around the quotes ignored); the
// empty text when it is not quoted. Unknown escapes stay as written.
std::string unescape_po_string(std::string_view quoted);

// Editor text of a catalog that is open, if any (looked up by the caller's own rules).
using CatalogTextLookup = std::function<std::optional<std::string>(const std::filesystem::path& path)>;

// Loads a list of catalog paths into one entry list, as every index builder
// needs it: paths that name the same file (compared by PathKey) are loaded
// once, at the first spelling's place; paths outside the catalog layout
// (catalog_locale_domain gives none) are skipped; a path with editor text is
// loaded from it, falling back to the file when the text does not load; a
// file that does not load contributes nothing.
std::vector<CatalogEntry> load_catalogs(const std::vector<std::filesystem::path>& paths,
                                        const CatalogTextLookup& editor_text = {});

}  // namespace vorlane
