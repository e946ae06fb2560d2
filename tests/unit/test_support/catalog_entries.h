#pragma once
// Builds catalog entries for tests; fields not given keep their defaults.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_entry.h"

namespace vorlane {

inline CatalogEntry make_catalog_entry(std::string locale, std::string domain, std::string msgid,
                                       std::vector<std::string> msgstr, std::filesystem::path path,
                                       std::uint32_t line = 0, std::optional<std::string> msgctxt = std::nullopt) {
    CatalogEntry entry;
    entry.locale = std::move(locale);
    entry.domain = std::move(domain);
    entry.msgid = std::move(msgid);
    entry.msgstr = std::move(msgstr);
    entry.path = std::move(path);
    entry.line = line;
    entry.msgctxt = std::move(msgctxt);
    return entry;
}

// The entries as the rule and fix functions take them: one pointer each, in order.
inline std::vector<const CatalogEntry*> entry_pointers(const std::vector<CatalogEntry>& entries) {
    std::vector<const CatalogEntry*> pointers;
    pointers.reserve(entries.size());
    for (const CatalogEntry& entry : entries) pointers.push_back(&entry);
    return pointers;
}

}  // namespace vorlane
