#pragma once
// One message of one catalog file, as the loader produces it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_key.h"
#include "util/shared_path.h"

namespace vorlane {

struct CatalogEntry {
    std::string locale;  // empty for a template
    std::string domain;
    std::string msgid;  // empty only for the header entry
    // One translation; one per plural form (index order); the whole header
    // text for the header entry; one empty text for an obsolete entry.
    std::vector<std::string> msgstr;
    SharedPath path;  // exactly as the caller passed it; one shared copy per file
    std::optional<std::string> msgctxt;  // never present and empty
    std::optional<std::string> msgid_plural;  // present exactly for plural messages
    std::uint32_t line = 0;  // 1-based line of the msgid keyword; 1 for the header; 0 when unknown
    bool fuzzy = false;
    bool obsolete = false;

    CatalogKey key() const { return CatalogKey{msgid, msgctxt}; }
    // No form holds text (a list without forms counts as all empty).
    bool all_forms_empty() const {
        for (const std::string& form : msgstr) {
            if (!form.empty()) return false;
        }
        return true;
    }

    friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

}  // namespace vorlane
