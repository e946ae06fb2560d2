#pragma once
// The "po/" rules: one catalog file (".po" or ".pot") checked on its own,
// asking the index only about templates.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "features/diagnostics/diagnostic.h"

namespace vorlane {

struct CatalogEntry;
class CatalogIndex;

// The findings of one catalog file, in rule order: at most one header
// finding first, then entry by entry po/duplicate-id, po/obsolete,
// po/missing-translation, po/fuzzy, po/blank, po/plural-count,
// po/same-plurals and the translation checks. `entries` are the file's
// entries (as entries_in_catalog_file returns them); `uri` is the file's
// document URI, the location of po/duplicate-id's related information.
// An empty entry list gives no findings.
std::vector<Diagnostic> catalog_diagnostics(std::span<const CatalogEntry* const> entries, std::string_view uri,
                                            const CatalogIndex& index);

// The plural count of a header text: the number after "nplurals=" on the
// first line mentioning "Plural-Forms" (exact case); none when that line has
// no "nplurals=", no digits follow it (leading whitespace skipped), or the
// number does not fit in 64 bits.
std::optional<std::uint64_t> header_nplurals(std::string_view header_text);

}  // namespace vorlane
