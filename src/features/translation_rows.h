#pragma once
// Views of one message's translations as the editor features show them: the
// rows in display order, the text a row shows, and cutting a text to a number
// of characters.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_entry.h"

namespace vorlane {

// The entries ordered by locale, then by domain, both compared as bytes;
// entries equal in both keep their given order. Pointers into `entries`.
std::vector<const CatalogEntry*> rows_by_locale_and_domain(std::span<const CatalogEntry> entries);

// The entries ordered by locale alone (bytes), otherwise in their given order.
std::vector<const CatalogEntry*> rows_by_locale(std::span<const CatalogEntry> entries);

// The first form of the entry's msgstr that is not empty; none when every
// form is empty (or there is none).
std::optional<std::string_view> first_nonempty_form(const CatalogEntry& entry);

// `text` when it has at most `max_chars` characters (Unicode scalar values),
// otherwise its first `max_chars` characters followed by `marker`.
std::string cut_to_chars(std::string_view text, std::size_t max_chars, std::string_view marker);

}  // namespace vorlane
