#include "catalog/catalog_index.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "concurrency/work_pool.h"

namespace vorlane {

std::size_t DomainKeyHash::operator()(const DomainKey& key) const noexcept {
    std::size_t h = CatalogKeyHash{}(key.key);
    return h ^ (std::hash<std::string_view>{}(key.domain) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

CatalogIndex::CatalogIndex(const CatalogIndex& other)
    : by_key(other.by_key),
      templates(other.templates),
      headers(other.headers),
      locales_by_domain(other.locales_by_domain),
      locales(other.locales),
      domains(other.domains) {
    index_files();
}

CatalogIndex& CatalogIndex::operator=(const CatalogIndex& other) {
    if (this != &other) {
        CatalogIndex copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CatalogIndex CatalogIndex::build(std::vector<CatalogEntry> entries, WorkPool* pool) {
    std::vector<std::vector<CatalogEntry>> files;
    files.push_back(std::move(entries));
    return build_from_files(std::move(files), pool);
}

namespace {

// A translation entry's key with its hash worked out once, for the tables of
// the first pass.
struct HashedKey {
    std::string_view msgid;
    std::optional<std::string_view> msgctxt;
    std::size_t hash = 0;
    friend bool operator==(const HashedKey& a, const HashedKey& b) {
        return a.msgid == b.msgid && a.msgctxt == b.msgctxt;
    }
};

struct HashedKeyHash {
    std::size_t operator()(const HashedKey& key) const noexcept { return key.hash; }
};

bool is_translation(const CatalogEntry& entry) { return !entry.msgid.empty() && !entry.locale.empty(); }

// Runs of consecutive entries (never across files), the unit of the parallel passes.
struct EntryRun {
    std::size_t file = 0, begin = 0, end = 0, first_slot = 0;
};

}  // namespace

CatalogIndex CatalogIndex::build_from_files(std::vector<std::vector<CatalogEntry>> files, WorkPool* pool) {
    constexpr std::size_t kRunLength = 4096;
    std::vector<EntryRun> runs;
    std::size_t total = 0;
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (std::size_t begin = 0; begin < files[f].size(); begin += kRunLength) {
            runs.push_back(EntryRun{f, begin, std::min(files[f].size(), begin + kRunLength), total + begin});
        }
        total += files[f].size();
    }
    CatalogIndex index;
    index.by_key.reserve(total / 4 + 1);
    using KeyList = std::vector<CatalogEntry>;

    // First pass, on all cores: every translation entry's key hash, and
    // where locale or domain change from the entry before (the first entry
    // of each run counts as a change).
    std::vector<std::size_t> hashes(total, 0);
    std::vector<CatalogEntry*> entry_at(total);
    enum Mark : unsigned char { kTranslation = 0, kOther = 1, kOriginChange = 2 };
    std::vector<unsigned char> marks(total, kTranslation);
    parallel_for_in(pool, runs.size(), [&](std::size_t r) {
        const EntryRun& run = runs[r];
        const CatalogEntry* previous = nullptr;
        for (std::size_t e = run.begin; e < run.end; ++e) {
            CatalogEntry& entry = files[run.file][e];
            const std::size_t slot = run.first_slot + e - run.begin;
            entry_at[slot] = &entry;
            unsigned char mark = is_translation(entry) ? kTranslation : kOther;
            if (previous == nullptr || entry.locale != previous->locale || entry.domain != previous->domain) {
                mark |= kOriginChange;
            }
            marks[slot] = mark;
            previous = &entry;
            if (mark & kOther) continue;
            hashes[slot] = CatalogKeyHash{}(CatalogKeyView{
                entry.msgid, entry.msgctxt ? std::optional<std::string_view>(*entry.msgctxt) : std::nullopt});
        }
    });
    // Then the keys split by hash into shards, each shard walking the
    // entries in input order on its own core: which key's list each entry
    // goes to, at which place, and how long each list gets.
    struct Shard {
        std::vector<std::size_t> first_slot;  // per key of the shard, in order of first use
        std::vector<std::uint32_t> size;
    };
    // Small inputs (tests, a single catalog) stay on one core.
    const std::size_t shard_count = total < 8192 ? 1 : 16;
    std::vector<std::uint32_t> key_in_shard(total, 0), place(total, 0);
    std::vector<Shard> shards(shard_count);
    parallel_for_in(pool, shard_count, [&](std::size_t s) {
        Shard& shard = shards[s];
        std::unordered_map<HashedKey, std::uint32_t, HashedKeyHash> keys;
        for (std::size_t slot = 0; slot < total; ++slot) {
            if (marks[slot] & kOther || hashes[slot] % shard_count != s) continue;
            const CatalogEntry& entry = *entry_at[slot];
            HashedKey key{entry.msgid, entry.msgctxt ? std::optional<std::string_view>(*entry.msgctxt) : std::nullopt,
                          hashes[slot]};
            auto [found, inserted] = keys.try_emplace(key, static_cast<std::uint32_t>(shard.size.size()));
            if (inserted) {
                shard.first_slot.push_back(slot);
                shard.size.push_back(0);
            }
            key_in_shard[slot] = found->second;
            place[slot] = shard.size[found->second]++;
        }
    });
    // The table gets its keys in order of first use, as one pass over the
    // entries would insert them (its iteration order depends on that order).
    struct NewKey {
        std::size_t first_slot;
        std::uint32_t shard, key;
    };
    std::vector<NewKey> new_keys;
    for (std::uint32_t s = 0; s < shard_count; ++s) {
        for (std::uint32_t k = 0; k < shards[s].first_slot.size(); ++k) {
            new_keys.push_back(NewKey{shards[s].first_slot[k], s, k});
        }
    }
    std::sort(new_keys.begin(), new_keys.end(),
              [](const NewKey& a, const NewKey& b) { return a.first_slot < b.first_slot; });
    // Each key's entries get a stretch of one array of slots, in input order.
    std::vector<std::vector<std::size_t>> offset_of(shard_count);
    for (std::size_t s = 0; s < shard_count; ++s) offset_of[s].resize(shards[s].size.size());
    std::vector<KeyList*> lists(new_keys.size());
    std::vector<std::size_t> offsets(new_keys.size() + 1, 0);
    for (std::size_t k = 0; k < new_keys.size(); ++k) {
        const NewKey& key = new_keys[k];
        lists[k] = &index.by_key.emplace(entry_at[key.first_slot]->key(), KeyList{}).first->second;
        offset_of[key.shard][key.key] = offsets[k];
        offsets[k + 1] = offsets[k] + shards[key.shard].size[key.key];
    }
    std::vector<std::size_t> order(offsets.back());
    parallel_for_in(pool, runs.size(), [&](std::size_t r) {
        for (std::size_t slot = runs[r].first_slot; slot < runs[r].first_slot + runs[r].end - runs[r].begin; ++slot) {
            if (marks[slot] & kOther) continue;
            order[offset_of[hashes[slot] % shard_count][key_in_shard[slot]] + place[slot]] = slot;
        }
    });

    // Headers, templates and the locale and domain sets, in input order;
    // the sets change only where locale or domain do.
    for (std::size_t slot = 0; slot < total; ++slot) {
        if (marks[slot] == kTranslation) continue;
        CatalogEntry& entry = *entry_at[slot];
        if (marks[slot] & kOriginChange) {
            if (!entry.locale.empty()) {
                index.locales.insert(entry.locale);
                index.locales_by_domain[entry.domain].insert(entry.locale);
            }
            index.domains.insert(entry.domain);
        }
        if (!(marks[slot] & kOther)) continue;
        if (entry.msgid.empty()) {
            PathKey path(entry.path);
            if (index.headers.find(path) == index.headers.end()) {
                index.headers.emplace(std::move(path), std::move(entry));
            }
        } else {
            DomainKey key{entry.domain, entry.key()};
            index.templates.insert_or_assign(std::move(key), std::move(entry));
        }
    }
    // Each key's list is filled on one core, its entries moved in once.
    parallel_for_in(pool, lists.size(), [&](std::size_t k) {
        lists[k]->reserve(offsets[k + 1] - offsets[k]);
        for (std::size_t i = offsets[k]; i < offsets[k + 1]; ++i) lists[k]->push_back(std::move(*entry_at[order[i]]));
    });
    // The moved-from entries are no longer needed.
    parallel_for_in(pool, files.size(), [&](std::size_t f) { files[f] = std::vector<CatalogEntry>(); });
    index.index_files();
    return index;
}

void CatalogIndex::index_files() {
    template_domains_.clear();
    by_file_.clear();
    for (const auto& [domain_key, entry] : templates) {
        template_domains_[domain_key.key].push_back(domain_key.domain);
    }
    // Entries of one key come from different files, but a project has few
    // path spellings: normalise each spelling once. The entries of one file
    // share one path object, so the object is looked up before the text.
    std::unordered_map<std::string_view, std::vector<const CatalogEntry*>*> list_of_spelling;
    std::unordered_map<const std::filesystem::path*, std::vector<const CatalogEntry*>*> list_of_path;
    auto add = [&](const CatalogEntry& entry) {
        const std::filesystem::path* path = &entry.path.get();
        auto known = list_of_path.find(path);
        if (known == list_of_path.end()) {
            auto found = list_of_spelling.find(path->native());
            if (found == list_of_spelling.end()) {
                found = list_of_spelling.emplace(path->native(), &by_file_[PathKey(entry.path)]).first;
            }
            known = list_of_path.emplace(path, found->second).first;
        }
        known->second->push_back(&entry);
    };
    for (const auto& [key, list] : by_key) {
        for (const CatalogEntry& entry : list) add(entry);
    }
    for (const auto& [key, entry] : templates) add(entry);
    for (const auto& [path, entry] : headers) by_file_[path].push_back(&entry);
}

std::span<const CatalogEntry> CatalogIndex::get(const CatalogKey& key) const {
    auto found = by_key.find(key);
    if (found == by_key.end()) return {};
    return found->second;
}

bool CatalogIndex::has_template_entry(const CatalogKey& key) const {
    return template_domains_.find(key) != template_domains_.end();
}

const CatalogEntry* CatalogIndex::template_entry(const CatalogKey& key) const {
    auto domains_of_key = template_domains_.find(key);
    if (domains_of_key == template_domains_.end()) return nullptr;
    const CatalogEntry* best = nullptr;
    for (const std::string& domain : domains_of_key->second) {
        auto found = templates.find(DomainKey{domain, key});
        if (found == templates.end()) continue;
        if (best == nullptr || path_less(found->second.path, best->path)) best = &found->second;
    }
    return best;
}

std::vector<std::string> CatalogIndex::untranslated_locales(const CatalogKey& key) const {
    std::span<const CatalogEntry> entries = get(key);
    std::unordered_set<std::string_view> key_domains;
    for (const CatalogEntry& entry : entries) key_domains.insert(entry.domain);
    std::set<std::string> result;
    for (std::string_view domain : key_domains) {
        auto locales_of_domain = locales_by_domain.find(std::string(domain));
        if (locales_of_domain == locales_by_domain.end()) continue;
        std::unordered_set<std::string_view> translated;
        for (const CatalogEntry& entry : entries) {
            if (entry.domain != domain) continue;
            for (const std::string& form : entry.msgstr) {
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
