/*
 * Picks a catalog file's header by a linear scan in file order, over entries or pointers to them,
 * and joins the header's forms into one text; an empty form list joins to an empty text.
 */
#include "catalog/catalog_header.h"

namespace vorlane {

namespace {

bool is_header(const CatalogEntry& entry) { return entry.msgid.empty() && !entry.obsolete; }

}  // namespace

const CatalogEntry* catalog_header(std::span<const CatalogEntry* const> entries) {
    for (const CatalogEntry* entry : entries) {
        if (is_header(*entry)) return entry;
    }
    return nullptr;
}

const CatalogEntry* catalog_header(std::span<const CatalogEntry> entries) {
    for (const CatalogEntry& entry : entries) {
        if (is_header(entry)) return &entry;
    }
    return nullptr;
}

std::string catalog_header_text(const CatalogEntry& header) {
    std::string text;
    for (const std::string& form : header.msgstr) text += form;
    return text;
}

}  // namespace vorlane
