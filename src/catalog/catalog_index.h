#pragma once
// Every loaded catalog entry of a project, built once and never changed;
// replaced whole when the catalogs are loaded again. Safe to query from any
// number of threads at once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_key.h"
#include "util/path_key.h"

namespace vorlane {

class WorkPool;

// Key of the template map: the template's domain, the message key and the
// template file's number (in the order the index met the files; one number
// per path, paths compared component by component). A project may keep
// several templates of one domain, an example application's beside its own:
// each keeps its entries.
struct TemplateKey {
    std::string domain;
    CatalogKey key;
    std::uint32_t file = 0;
    friend bool operator==(const TemplateKey&, const TemplateKey&) = default;
};

struct TemplateKeyHash {
    std::size_t operator()(const TemplateKey& key) const noexcept;
};

class CatalogIndex {
public:
    // Translation entries (non-empty locale and msgid, fuzzy and obsolete
    // included), each key's list in input order.
    std::unordered_map<CatalogKey, std::vector<CatalogEntry>, CatalogKeyHash, CatalogKeyEqual> by_key;
    // Template entries (empty locale, non-empty msgid): one per template file
    // that holds the key; within one file a later duplicate replaces an
    // earlier one.
    std::unordered_map<TemplateKey, CatalogEntry, TemplateKeyHash> templates;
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
    // Every template entry of the key, of any domain, one per template file:
    // ascending by file path (component by component), so the first is
    // template_entry's. Empty when no template holds the key.
    std::span<const CatalogEntry* const> template_entries(const CatalogKey& key) const;
    // Locales, ascending and distinct, of every domain holding the key in
    // which no entry of the key has a non-empty form.
    std::vector<std::string> untranslated_locales(const CatalogKey& key) const;

private:
    friend class CatalogIndexBuilder;
    friend std::vector<const CatalogEntry*> entries_in_catalog_file(const CatalogIndex& index,
                                                                    const std::filesystem::path& path);
    // The derived lookups; sorted out on `pool` when given.
    void index_files(WorkPool* pool = nullptr);
    void order_template_entries_by_path();

    // Derived lookups, rebuilt on copy (they point into the maps above, whose
    // nodes a move keeps in place).
    // Each key's template entries, least path first; the keys view the texts
    // of the entries.
    std::unordered_map<CatalogKeyView, std::vector<const CatalogEntry*>, CatalogKeyHash, CatalogKeyEqual>
        template_entries_;
    std::unordered_map<PathKey, std::vector<const CatalogEntry*>> by_file_;
};

// Builds the index of files handed in one at a time, in index order, so that
// most of the work happens while later files still load: each file's header
// and template entries go in as it comes, and each translation entry's key is
// looked up. Moving the translation entries into their key lists is left for
// `finish`, which can split it by key over a pool's threads (each key's
// entries staying in input order). The index equals build_from_files of the
// same files.
class CatalogIndexBuilder {
public:
    void add_file(std::vector<CatalogEntry> entries);
    // Entries handed in so far.
    std::size_t entry_count() const { return entry_count_; }
    // The index; the work is spread over `pool` (and the calling thread) when given.
    CatalogIndex finish(WorkPool* pool = nullptr) &&;

private:
    static constexpr std::uint32_t kNoKey = UINT32_MAX;

    // The number of a template file, one per path whatever its spelling.
    std::uint32_t template_file(const SharedPath& path);

    CatalogIndex index_;
    std::vector<std::vector<CatalogEntry>> files_;
    // Per file and entry: the number of its key (in order of first
    // appearance), kNoKey for headers and templates.
    std::vector<std::vector<std::uint32_t>> key_of_entry_;
    // The keys seen, viewing the texts of their first entries (which stay in
    // place until `finish`), and how many entries each has.
    std::unordered_map<CatalogKeyView, std::uint32_t, CatalogKeyHash, CatalogKeyEqual> key_numbers_;
    std::vector<const CatalogEntry*> first_of_key_;
    std::vector<std::size_t> key_sizes_;
    std::size_t entry_count_ = 0;
    // Consecutive entries mostly come from one file: the sets are updated
    // only when locale or domain change.
    bool any_entry_ = false;
    std::string last_locale_, last_domain_;
    // A template's entries share one path object: its number is looked up
    // once per file (the path held, so that its address stays its own).
    SharedPath last_template_path_;
    std::optional<std::uint32_t> last_template_file_;
    std::unordered_map<std::string, std::uint32_t> template_file_of_spelling_;
    std::unordered_map<PathKey, std::uint32_t> template_file_of_path_;
};

// Every entry the index holds for one file (paths compared component by
// component): its translation entries (entries of one key together, keys in
// no defined order), then its template entries, and its header entry last.
std::vector<const CatalogEntry*> entries_in_catalog_file(const CatalogIndex& index, const std::filesystem::path& path);

}  // namespace vorlane
