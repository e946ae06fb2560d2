#include "features/diagnostics/project_rules.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_index.h"
#include "features/diagnostics/rule_support.h"
#include "util/path_key.h"

namespace vorlane {

namespace {

// The three rules, in the order their findings stand within a document.
enum Phase : std::size_t { kInconsistent = 0, kUnused = 1, kMissingLocale = 2, kPhaseCount = 3 };

// Collects findings per document. Hash maps feed it in no particular order,
// so each rule's findings are put in line order at the end; together with
// related information built from path-sorted groups this makes the result
// independent of load order.
class Findings {
public:
    // The entry's document URI (cached per path); none when it has none.
    const std::optional<std::string>& uri_of(const std::filesystem::path& path) {
        auto it = uris_.find(path.native());
        if (it == uris_.end()) it = uris_.emplace(path.native(), rules::catalog_document_uri(path)).first;
        return it->second;
    }

    void add(const std::string& uri, Phase phase, Diagnostic diagnostic) {
        by_uri_[uri][phase].push_back(std::move(diagnostic));
    }

    std::map<std::string, std::vector<Diagnostic>> finish() && {
        std::map<std::string, std::vector<Diagnostic>> result;
        for (auto& [uri, phases] : by_uri_) {
            std::vector<Diagnostic>& list = result[uri];
            for (std::vector<Diagnostic>& phase : phases) {
                std::stable_sort(phase.begin(), phase.end(), [](const Diagnostic& a, const Diagnostic& b) {
                    if (a.range.start.line != b.range.start.line) return a.range.start.line < b.range.start.line;
                    return a.message < b.message;
                });
                std::move(phase.begin(), phase.end(), std::back_inserter(list));
            }
        }
        return result;
    }

private:
    std::unordered_map<std::string, std::optional<std::string>> uris_;
    std::map<std::string, std::array<std::vector<Diagnostic>, kPhaseCount>> by_uri_;
};

bool has_translation(const CatalogEntry& entry) {
    return std::any_of(entry.msgstr.begin(), entry.msgstr.end(), [](const std::string& form) { return !form.empty(); });
}

// File path component by component, then line.
bool entry_before(const CatalogEntry* a, const CatalogEntry* b) {
    const auto order = PathKey(a->path) <=> PathKey(b->path);
    if (order != 0) return order < 0;
    return a->line < b->line;
}

// Keeps the entry whose path is least.
void keep_least_path(const CatalogEntry*& current, const CatalogEntry& candidate) {
    if (current == nullptr) {
        current = &candidate;
    } else if (candidate.path->native() != current->path->native() && path_less(candidate.path, current->path)) {
        current = &candidate;
    }
}

void inconsistent_translations(const CatalogIndex& index, Findings& findings) {
    auto qualifies = [](const CatalogEntry& entry) {
        return !entry.obsolete && !entry.fuzzy && has_translation(entry);
    };
    for (const auto& [key, entries] : index.by_key) {
        // Most keys have one entry per locale: rule them out before grouping.
        if (std::count_if(entries.begin(), entries.end(), qualifies) < 2) continue;
        std::map<std::string, std::vector<const CatalogEntry*>> groups;
        for (const CatalogEntry& entry : entries) {
            if (qualifies(entry)) groups[entry.locale].push_back(&entry);
        }
        for (auto& [locale, members] : groups) {
            if (members.size() < 2) continue;
            const bool conflict = std::any_of(members.begin(), members.end(), [&](const CatalogEntry* member) {
                return member->msgstr != members.front()->msgstr;
            });
            if (!conflict) continue;

            std::sort(members.begin(), members.end(), entry_before);
            std::vector<DiagnosticRelatedInformation> related;
            for (const CatalogEntry* member : members) {
                const std::optional<std::string>& uri = findings.uri_of(member->path);
                if (!uri) continue;
                related.push_back(DiagnosticRelatedInformation{
                    Location{*uri, entry_line_range(member->line)},
                    member->msgstr.empty() ? std::string() : rules::message_value(member->msgstr.front())});
            }
            for (const CatalogEntry* member : members) {
                const std::optional<std::string>& uri = findings.uri_of(member->path);
                if (!uri) continue;
                Diagnostic diagnostic =
                    rules::formatted_code_diagnostic(entry_line_range(member->line), "proj/inconsistent-translation",
                                                     rules::message_value(key.msgid), rules::message_value(locale));
                diagnostic.related_information = related;
                findings.add(*uri, kInconsistent, std::move(diagnostic));
            }
        }
    }
}

void unused_ids(const CatalogIndex& index, const std::vector<ExtractedCall>& calls, Findings& findings) {
    // One call whose msgid is not literal could name any key.
    if (std::any_of(calls.begin(), calls.end(), [](const ExtractedCall& call) { return !call.msgid; })) return;
    std::unordered_set<CatalogKeyView, CatalogKeyHash, CatalogKeyEqual> referenced;
    referenced.reserve(calls.size());
    for (const ExtractedCall& call : calls) {
        referenced.insert(CatalogKeyView{*call.msgid, call.msgctxt ? std::optional<std::string_view>(*call.msgctxt)
                                                                   : std::nullopt});
    }

    auto report = [&](const CatalogEntry& entry) {
        const std::optional<std::string>& uri = findings.uri_of(entry.path);
        if (!uri) return;
        findings.add(*uri, kUnused,
                     rules::formatted_code_diagnostic(entry_line_range(entry.line), "proj/unused-id",
                                                      rules::message_value(entry.msgid)));
    };

    for (const auto& [key, entries] : index.by_key) {
        if (referenced.contains(key)) continue;
        for (const CatalogEntry& entry : entries) {
            if (!entry.obsolete) report(entry);
        }
    }

    // Each unreferenced template key once, at its live template entry whose
    // path is least.
    std::unordered_map<CatalogKey, const CatalogEntry*, CatalogKeyHash> template_of_key;
    for (const auto& [domain_key, entry] : index.templates) {
        if (!entry.obsolete && !referenced.contains(domain_key.key)) keep_least_path(template_of_key[domain_key.key], entry);
    }
    for (const auto& [key, entry] : template_of_key) report(*entry);
}

void missing_locale_files(const CatalogIndex& index, Findings& findings) {
    struct DomainCatalogs {
        std::set<std::string> locales;
        const CatalogEntry* least_catalog = nullptr;
    };
    std::map<std::string, DomainCatalogs> domains;
    // A file's entries share path, locale and domain, and a second entry with
    // the same three changes nothing below: handle each combination once.
    struct Origin {
        std::string_view path, locale, domain;
        bool operator==(const Origin&) const = default;
    };
    struct OriginHash {
        std::size_t operator()(const Origin& origin) const noexcept {
            std::hash<std::string_view> hash;
            std::size_t h = hash(origin.path);
            h ^= hash(origin.locale) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
            h ^= hash(origin.domain) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
            return h;
        }
    };
    std::unordered_set<Origin, OriginHash> handled;
    for (const auto& [key, entries] : index.by_key) {
        for (const CatalogEntry& entry : entries) {
            if (entry.obsolete || entry.locale.empty()) continue;
            if (!handled.insert(Origin{entry.path->native(), entry.locale, entry.domain}).second) continue;
            DomainCatalogs& domain = domains[entry.domain];
            domain.locales.insert(entry.locale);
            keep_least_path(domain.least_catalog, entry);
        }
    }
    std::unordered_map<std::string, const CatalogEntry*> least_template;
    for (const auto& [domain_key, entry] : index.templates) {
        if (!entry.obsolete) keep_least_path(least_template[entry.domain], entry);
    }

    for (const auto& [domain, catalogs] : domains) {
        auto template_it = least_template.find(domain);
        const CatalogEntry* target = template_it != least_template.end() ? template_it->second : catalogs.least_catalog;
        const std::optional<std::string>& uri = findings.uri_of(target->path);
        if (!uri) continue;
        for (const std::string& locale : index.locales) {
            if (catalogs.locales.contains(locale)) continue;
            findings.add(*uri, kMissingLocale,
                         rules::formatted_code_diagnostic(Range{}, "proj/missing-locale-file",
                                                          rules::message_value(locale), rules::message_value(domain)));
        }
    }
}

}  // namespace

std::map<std::string, std::vector<Diagnostic>> project_diagnostics(const CatalogIndex& index,
                                                                   const std::vector<ExtractedCall>& calls) {
    Findings findings;
    inconsistent_translations(index, findings);
    unused_ids(index, calls, findings);
    missing_locale_files(index, findings);
    return std::move(findings).finish();
}

}  // namespace vorlane
