/*
 * Builds the catalog index in two stages. CatalogIndexBuilder sorts each file's entries as the
 * file arrives, storing headers and templates at once and numbering translation keys by first
 * appearance. finish then moves the translation entries into their key lists, optionally split by
 * key over a pool. index_files derives the pointer lookups from the finished maps, so they must be
 * rebuilt whenever the maps are copied.
 */
#include "catalog/catalog_index.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "concurrency/cpu_count.h"
#include "concurrency/work_pool.h"

namespace vorlane {

// Mixes the domain and then the template file number into the key's hash with the same combining
// step CatalogKeyHash uses for the context, so equal TemplateKeys hash alike.
std::size_t TemplateKeyHash::operator()(const TemplateKey& key) const noexcept {
    std::size_t h = CatalogKeyHash{}(key.key);
    h ^= std::hash<std::string_view>{}(key.domain) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h ^ (std::size_t{key.file} + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Copies only the maps; the derived lookups hold pointers into other's nodes, so they are rebuilt
// over this copy's own nodes instead of copied.
CatalogIndex::CatalogIndex(const CatalogIndex& other)
    : by_key(other.by_key),
      templates(other.templates),
      headers(other.headers),
      locales_by_domain(other.locales_by_domain),
      locales(other.locales),
      domains(other.domains) {
    index_files();
}

// Copy then move, so the derived lookups are rebuilt for the new contents; self-assignment leaves
// the index as it is.
CatalogIndex& CatalogIndex::operator=(const CatalogIndex& other) {
    if (this != &other) {
        CatalogIndex copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CatalogIndex CatalogIndex::build(std::vector<CatalogEntry> entries) {
    std::vector<std::vector<CatalogEntry>> files;
    files.push_back(std::move(entries));
    return build_from_files(std::move(files));
}

CatalogIndex CatalogIndex::build_from_files(std::vector<std::vector<CatalogEntry>> files) {
    CatalogIndexBuilder builder;
    for (auto& file : files) builder.add_file(std::move(file));
    return std::move(builder).finish();
}

// Sorts each entry by kind as the file arrives: an empty msgid is a header, an empty locale a
// template, anything else a translation, which only gets its key number here and is moved later by
// finish.
void CatalogIndexBuilder::add_file(std::vector<CatalogEntry> entries) {
    entry_count_ += entries.size();
    std::vector<std::uint32_t> key_of_entry(entries.size(), kNoKey);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CatalogEntry& entry = entries[i];
        // The sets are touched only when locale or domain differ from the previous entry's, across
        // files too; the empty locale of templates never enters the locale sets.
        if (!any_entry_ || entry.locale != last_locale_ || entry.domain != last_domain_) {
            if (!entry.locale.empty()) {
                index_.locales.insert(entry.locale);
                index_.locales_by_domain[entry.domain].insert(entry.locale);
            }
            index_.domains.insert(entry.domain);
            last_locale_ = entry.locale;
            last_domain_ = entry.domain;
            any_entry_ = true;
        }
        if (entry.msgid.empty()) {
            PathKey path(entry.path);
            // Only the first header of a path (by PathKey) is moved out; later ones stay in the
            // file's vector and are freed with it.
            if (index_.headers.find(path) == index_.headers.end()) {
                index_.headers.emplace(std::move(path), std::move(entry));
            }
        } else if (entry.locale.empty()) {
            TemplateKey key{entry.domain, entry.key(), template_file(entry.path)};
            index_.templates.insert_or_assign(std::move(key), std::move(entry));
        } else {
            // The view and the pointer below point into this file's vector, whose buffer moves
            // along into files_ at the end, so they stay valid until finish moves the entries.
            CatalogKeyView view{entry.msgid,
                                entry.msgctxt ? std::optional<std::string_view>(*entry.msgctxt) : std::nullopt};
            auto [found, added] = key_numbers_.try_emplace(view, static_cast<std::uint32_t>(first_of_key_.size()));
            if (added) {
                first_of_key_.push_back(&entry);
                key_sizes_.push_back(0);
            }
            key_of_entry[i] = found->second;
            ++key_sizes_[found->second];
        }
    }
    files_.push_back(std::move(entries));
    key_of_entry_.push_back(std::move(key_of_entry));
}

std::uint32_t CatalogIndexBuilder::template_file(const SharedPath& path) {
    // Fast path: the same path object as the previous template entry, compared by address, reuses
    // its number.
    if (last_template_file_ && &path.get() == &last_template_path_.get()) return *last_template_file_;
    auto known = template_file_of_spelling_.find(path->native());
    if (known == template_file_of_spelling_.end()) {
        const auto next = static_cast<std::uint32_t>(template_file_of_path_.size());
        // A new spelling is checked against the normalised PathKey map, so two spellings of one
        // path share a number; a new path takes the next number in order of first sight.
        const std::uint32_t file = template_file_of_path_.try_emplace(PathKey(path.get()), next).first->second;
        known = template_file_of_spelling_.emplace(path->native(), file).first;
    }
    last_template_path_ = path;
    last_template_file_ = known->second;
    return known->second;
}

CatalogIndex CatalogIndexBuilder::finish(WorkPool* pool) && {
    using KeyList = std::vector<CatalogEntry>;
    // The keys go in in order of first appearance into a map sized for every
    // entry, as one pass over the joined lists would put them: the same map,
    // iterated in the same order.
    index_.by_key.reserve(entry_count_ / 4 + 1);
    std::vector<KeyList*> lists(first_of_key_.size());
    for (std::size_t k = 0; k < first_of_key_.size(); ++k) {
        // Each key is copied out of its first entry here, before any entry is moved; lists[k]
        // stays valid because unordered_map nodes do not move as the map grows.
        lists[k] = &index_.by_key.emplace(first_of_key_[k]->key(), KeyList{}).first->second;
    }
    // Its views point into entries that the fill below moves from, so the map is dropped first.
    key_numbers_ = {};
    // Each share of the keys is sized once, then filled in input order.
    const std::size_t shares = pool != nullptr ? usable_cpu_count() : 1;
    const auto fill_share = [&](std::size_t share) {
        for (std::size_t k = share; k < lists.size(); k += shares) lists[k]->reserve(key_sizes_[k]);
        for (std::size_t f = 0; f < files_.size(); ++f) {
            const std::vector<std::uint32_t>& key_of_entry = key_of_entry_[f];
            for (std::size_t i = 0; i < key_of_entry.size(); ++i) {
                const std::uint32_t k = key_of_entry[i];
                if (k != kNoKey && k % shares == share) lists[k]->push_back(std::move(files_[f][i]));
            }
        }
    };
    if (pool != nullptr) {
        pool->for_each(shares, fill_share);
    } else {
        fill_share(0);
    }
    // What the moves left behind is freed file by file, beside the rest.
    if (pool != nullptr) pool->for_each(files_.size(), [&](std::size_t f) { files_[f] = {}; });
    files_.clear();
    key_of_entry_.clear();
    first_of_key_.clear();
    last_template_path_ = SharedPath();
    template_file_of_spelling_ = {};
    template_file_of_path_ = {};
    // The derived lookups point into index_'s map nodes, which the move out of finish keeps in
    // place, so they may be built before returning.
    index_.index_files(pool);
    return std::move(index_);
}

void CatalogIndex::index_files(WorkPool* pool) {
    template_entries_.clear();
    by_file_.clear();
    // Keys of template_entries_ view the msgid and msgctxt of one of the entries, which live in
    // the nodes of templates.
    for (const auto& [domain_key, entry] : templates) {
        template_entries_[CatalogKeyView{entry.msgid, entry.msgctxt ? std::optional<std::string_view>(*entry.msgctxt)
                                                                    : std::nullopt}]
            .push_back(&entry);
    }
    order_template_entries_by_path();
    // Entries of one key come from different files, but a project has few
    // path spellings: normalise each spelling once.
    // The entries of one file share one path object, so the object is
    // looked up before the text.
    std::unordered_map<std::string_view, std::vector<const CatalogEntry*>*> list_of_spelling;
    std::unordered_map<const std::filesystem::path*, std::vector<const CatalogEntry*>*> list_of_path;
    // Resolves an entry's file list first by path object address, then by spelling, and only for a
    // new spelling through PathKey; the lists live in by_file_, whose nodes stay put as it grows.
    auto list_of = [&](const CatalogEntry& entry) {
        const std::filesystem::path* path = &entry.path.get();
        auto known = list_of_path.find(path);
        if (known == list_of_path.end()) {
            auto found = list_of_spelling.find(path->native());
            if (found == list_of_spelling.end()) {
                found = list_of_spelling.emplace(path->native(), &by_file_[PathKey(entry.path)]).first;
            }
            known = list_of_path.emplace(path, found->second).first;
        }
        return known->second;
    };
    // The translation entries in map order, cut into pieces that are sorted
    // out by path object on the pool; each file's list then takes its share
    // of every piece, piece by piece, which keeps the map order.
    std::vector<const std::vector<CatalogEntry>*> key_lists;
    key_lists.reserve(by_key.size());
    for (const auto& [key, list] : by_key) key_lists.push_back(&list);
    struct Piece {
        std::vector<const CatalogEntry*> first_of_path;  // one entry per path object, in order of appearance
        std::vector<std::vector<const CatalogEntry*>> entries_of_path;
    };
    const std::size_t piece_count = pool != nullptr ? usable_cpu_count() : 1;
    std::vector<Piece> pieces(piece_count);
    const auto sort_out = [&](std::size_t p) {
        Piece& piece = pieces[p];
        std::unordered_map<const std::filesystem::path*, std::size_t> slot_of_path;
        // Piece p takes keys [n*p/c, n*(p+1)/c); for 10 keys and 4 pieces that is 0-2, 2-5, 5-7
        // and 7-10, so the pieces are contiguous and cover every key once.
        const std::size_t begin = key_lists.size() * p / piece_count;
        const std::size_t end = key_lists.size() * (p + 1) / piece_count;
        for (std::size_t k = begin; k < end; ++k) {
            for (const CatalogEntry& entry : *key_lists[k]) {
                // Groups within a piece by path object, not by path, so this step needs no
                // normalising; list_of joins objects of one path later.
                auto [slot, added] = slot_of_path.try_emplace(&entry.path.get(), piece.first_of_path.size());
                if (added) {
                    piece.first_of_path.push_back(&entry);
                    piece.entries_of_path.emplace_back();
                }
                piece.entries_of_path[slot->second].push_back(&entry);
            }
        }
    };
    if (pool != nullptr) {
        pool->for_each(piece_count, sort_out);
    } else {
        sort_out(0);
    }
    // Merged on this thread, piece by piece, so each file's list holds its translation entries in
    // map order.
    for (const Piece& piece : pieces) {
        for (std::size_t j = 0; j < piece.first_of_path.size(); ++j) {
            std::vector<const CatalogEntry*>* list = list_of(*piece.first_of_path[j]);
            list->insert(list->end(), piece.entries_of_path[j].begin(), piece.entries_of_path[j].end());
        }
    }
    // Templates after translations and headers last, the order entries_in_catalog_file relies on.
    for (const auto& [key, entry] : templates) list_of(entry)->push_back(&entry);
    for (const auto& [path, entry] : headers) by_file_[path].push_back(&entry);
}

void CatalogIndex::order_template_entries_by_path() {
    // Ranks of the template paths (equal paths share one), each path
    // normalised once, then each list of several entries ordered by rank.
    std::unordered_map<const std::filesystem::path*, std::uint32_t> rank_of;
    std::vector<const std::filesystem::path*> paths;
    for (const auto& [key, entries] : template_entries_) {
        if (entries.size() < 2) continue;
        for (const CatalogEntry* entry : entries) {
            if (rank_of.try_emplace(&entry->path.get(), 0).second) paths.push_back(&entry->path.get());
        }
    }
    if (paths.empty()) return;
    std::vector<std::pair<PathKey, const std::filesystem::path*>> sorted;
    sorted.reserve(paths.size());
    for (const std::filesystem::path* path : paths) sorted.emplace_back(PathKey(*path), path);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Equal PathKeys share a rank, so spellings of one path tie, and the stable_sort below
        // keeps their existing order.
        if (i > 0 && sorted[i].first != sorted[i - 1].first) ++rank;
        rank_of[sorted[i].second] = rank;
    }
    std::vector<std::pair<std::uint32_t, const CatalogEntry*>> ranked;
    for (auto& [key, entries] : template_entries_) {
        if (entries.size() < 2) continue;
        ranked.clear();
        for (const CatalogEntry* entry : entries) ranked.emplace_back(rank_of[&entry->path.get()], entry);
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < ranked.size(); ++i) entries[i] = ranked[i].second;
    }
}

std::span<const CatalogEntry> CatalogIndex::get(const CatalogKey& key) const {
    auto found = by_key.find(key);
    if (found == by_key.end()) return {};
    return found->second;
}

bool CatalogIndex::has_template_entry(const CatalogKey& key) const {
    return template_entries_.find(key) != template_entries_.end();
}

const CatalogEntry* CatalogIndex::template_entry(const CatalogKey& key) const {
    const std::span<const CatalogEntry* const> entries = template_entries(key);
    return entries.empty() ? nullptr : entries.front();
}

std::span<const CatalogEntry* const> CatalogIndex::template_entries(const CatalogKey& key) const {
    auto found = template_entries_.find(key);
    if (found == template_entries_.end()) return {};
    return found->second;
}

// Collects, for each domain that holds the key, every locale of that domain without a non-empty
// form among the key's entries of that domain; the std::set makes the result ascending and
// distinct. Example: locales {de, fr}, de has a text, fr only an empty form: the result is fr.
std::vector<std::string> CatalogIndex::untranslated_locales(const CatalogKey& key) const {
    std::span<const CatalogEntry> entries = get(key);
    std::unordered_set<std::string_view> key_domains;
    for (const CatalogEntry& entry : entries) key_domains.insert(entry.domain);
    std::set<std::string> result;
    for (std::string_view domain : key_domains) {
        // locales_by_domain has no transparent lookup, so the view is copied into a string.
        auto locales_of_domain = locales_by_domain.find(std::string(domain));
        if (locales_of_domain == locales_by_domain.end()) continue;
        std::unordered_set<std::string_view> translated;
        for (const CatalogEntry& entry : entries) {
            if (entry.domain != domain) continue;
            for (const std::string& form : entry.msgstr) {
                // One non-empty form marks the locale translated, even when other plural forms are
                // empty.
                if (!form.empty()) {
                    translated.insert(entry.locale);
                    break;
                }
            }
        }
        for (const std::string& locale : locales_of_domain->second) {
            if (translated.find(locale) == translated.end()) result.insert(locale);
        }
    }
    return {result.begin(), result.end()};
}

std::vector<const CatalogEntry*> entries_in_catalog_file(const CatalogIndex& index, const std::filesystem::path& path) {
    auto found = index.by_file_.find(PathKey(path));
    if (found == index.by_file_.end()) return {};
    return found->second;
}

}  // namespace vorlane
