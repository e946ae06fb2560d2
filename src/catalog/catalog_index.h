#pragma once
// Every loaded catalog entry of a project, built once and never changed;
// replaced whole when the catalogs are loaded again. Safe to query from any
// number of threads at once.
#include <cstddef>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_key.h"
#include "util/path_key.h"

namespace vorlane {

// Key of the template map: the template's domain and the message key.
struct DomainKey {
    std::string domain;
    CatalogKey key;
    friend bool operator==(const DomainKey&, const DomainKey&) = default;
};

struct DomainKeyHash {
    std::size_t operator()(const DomainKey& key) const noexcept;
};

class CatalogIndex {
public:
    // Translation entries (non-empty locale and msgid, fuzzy and obsolete
    // included), each key's list in input order.
    std::unordered_map<CatalogKey, std::vector<CatalogEntry>, CatalogKeyHash, CatalogKeyEqual> by_key;
    // Template entries (empty locale, non-empty msgid); a later duplicate replaces an earlier one.
    std::unordered_map<DomainKey, CatalogEntry, DomainKeyHash> templates;
    // Header entries (empty msgid) by file path; the first one of a path wins.
    std::unordered_map<PathKey, CatalogEntry> headers;
    // Non-empty locales of each domain (headers and obsolete entries count).
    std::unordered_map<std::string, std::set<std::string>> locales_by_domain;
    std::set<std::string> locales;  // every non-empty locale
    std::set<std::string> domains;  // every domain, templates and headers included

    CatalogIndex() = default;
    CatalogIndex(const CatalogIndex& other);
    CatalogIndex& operator=(const CatalogIndex& other);
    CatalogIndex(CatalogIndex&&) noexcept = default;
    CatalogIndex& operator=(CatalogIndex&&) noexcept = default;

    // One pass over the entries, which it takes over without copying.
    static CatalogIndex build(std::vector<CatalogEntry> entries);
    // The same for entries loaded file by file: as if the lists were joined
    // in order, without joining them.
    static CatalogIndex build_from_files(std::vector<std::vector<CatalogEntry>> files);

    // The key's translation entries in input order; empty when there are none.
    std::span<const CatalogEntry> get(const CatalogKey& key) const;
    // Whether a template of any domain holds the key.
    bool has_template_entry(const CatalogKey& key) const;
    // The template entry of the key whose file path is least (component by
    // component); nullptr when no template holds it.
    const CatalogEntry* template_entry(const CatalogKey& key) const;
    // Locales, ascending and distinct, of every domain holding the key in
    // which no entry of the key has a non-empty form.
    std::vector<std::string> untranslated_locales(const CatalogKey& key) const;

private:
    friend std::vector<const CatalogEntry*> entries_in_catalog_file(const CatalogIndex& index,
                                                                    const std::filesystem::path& path);
    void index_files();

    // Derived lookups, rebuilt on copy (they point into the maps above, whose
    // nodes a move keeps in place).
    std::unordered_map<CatalogKey, std::vector<std::string>, CatalogKeyHash, CatalogKeyEqual> template_domains_;
    std::unordered_map<PathKey, std::vector<const CatalogEntry*>> by_file_;
};

// Every entry the index holds for one file (paths compared component by
// component): its translation entries (entries of one key together, keys in
// no defined order), then its template entries, and its header entry last.
std::vector<const CatalogEntry*> entries_in_catalog_file(const CatalogIndex& index, const std::filesystem::path& path);

}  // namespace vorlane
