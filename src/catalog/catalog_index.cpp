#include "catalog/catalog_index.h"

#include <string_view>
#include <unordered_set>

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

CatalogIndex CatalogIndex::build(std::vector<CatalogEntry> entries) {
    std::vector<std::vector<CatalogEntry>> files;
    files.push_back(std::move(entries));
    return build_from_files(std::move(files));
}

CatalogIndex CatalogIndex::build_from_files(std::vector<std::vector<CatalogEntry>> files) {
    std::size_t total = 0;
    for (const auto& file : files) total += file.size();
    CatalogIndex index;
    index.by_key.reserve(total / 4 + 1);
    using KeyList = std::vector<CatalogEntry>;
    // First pass: the list of each translation entry's key, and how many
    // entries each list will hold, so that every list is sized once and no
    // entry moves again while the lists grow.
    std::vector<KeyList*> list_of(total, nullptr);
    std::unordered_map<KeyList*, std::size_t> list_sizes;
    list_sizes.reserve(total / 4 + 1);
    std::size_t i = 0;
    for (const auto& file : files) {
        for (const CatalogEntry& entry : file) {
            const std::size_t slot = i++;
            if (entry.msgid.empty() || entry.locale.empty()) continue;
            CatalogKeyView view{entry.msgid,
                                entry.msgctxt ? std::optional<std::string_view>(*entry.msgctxt) : std::nullopt};
            auto found = index.by_key.find(view);
            if (found == index.by_key.end()) found = index.by_key.emplace(entry.key(), KeyList{}).first;
            list_of[slot] = &found->second;
            ++list_sizes[list_of[slot]];
        }
    }
    for (auto& [list, size] : list_sizes) list->reserve(size);

    // Consecutive entries mostly come from one file: skip the set updates
    // while locale and domain repeat.
    const CatalogEntry* previous = nullptr;
    std::string last_locale, last_domain;
    i = 0;
    for (auto& file : files) {
        for (CatalogEntry& entry : file) {
            const std::size_t slot = i++;
            if (previous == nullptr || entry.locale != last_locale || entry.domain != last_domain) {
                if (!entry.locale.empty()) {
                    index.locales.insert(entry.locale);
                    index.locales_by_domain[entry.domain].insert(entry.locale);
                }
                index.domains.insert(entry.domain);
                last_locale = entry.locale;
                last_domain = entry.domain;
                previous = &entry;
            }
            if (entry.msgid.empty()) {
                PathKey path(entry.path);
                if (index.headers.find(path) == index.headers.end()) {
                    index.headers.emplace(std::move(path), std::move(entry));
                }
            } else if (entry.locale.empty()) {
                DomainKey key{entry.domain, entry.key()};
                index.templates.insert_or_assign(std::move(key), std::move(entry));
            } else {
                list_of[slot]->push_back(std::move(entry));
            }
        }
        // The moved-from entries are no longer needed.
        file = std::vector<CatalogEntry>();
    }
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
    // path spellings: normalise each spelling once.
    // The entries of one file share one path object, so the object is
    // looked up before the text.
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
