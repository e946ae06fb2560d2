#include "features/diagnostics/project_rules.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_index.h"
#include "concurrency/parallel_for.h"
#include "concurrency/work_pool.h"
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
    // Work is spread over `pool` when given, else over threads of its own.
    explicit Findings(WorkPool* pool = nullptr) : pool_(pool) {}

    WorkPool* pool() const { return pool_; }

    // The entry's document URI (cached per path); none when it has none.
    const std::optional<std::string>& uri_of(const std::filesystem::path& path) {
        auto it = uris_.find(path.native());
        if (it == uris_.end()) it = uris_.emplace(path.native(), rules::catalog_document_uri(path)).first;
        return it->second;
    }

    void add(const std::string& uri, Phase phase, Diagnostic diagnostic) {
        by_uri_[uri][phase].push_back(std::move(diagnostic));
    }

    // Takes over other collectors' findings, after this one's own and in
    // their order: documents side by side, each list sized once.
    void absorb(std::vector<Findings>& parts) {
        for (Findings& part : parts) {
            for (const auto& document : part.by_uri_) by_uri_.try_emplace(document.first);
        }
        std::vector<std::pair<const std::string, Phases>*> documents;
        documents.reserve(by_uri_.size());
        for (auto& document : by_uri_) documents.push_back(&document);
        parallel_for_in(pool_, documents.size(), [&](std::size_t d) {
            const std::string& uri = documents[d]->first;
            Phases& mine = documents[d]->second;
            std::vector<Phases*> theirs;
            for (Findings& part : parts) {
                if (auto found = part.by_uri_.find(uri); found != part.by_uri_.end()) theirs.push_back(&found->second);
            }
            for (std::size_t phase = 0; phase < kPhaseCount; ++phase) {
                std::size_t total = mine[phase].size();
                for (const Phases* other : theirs) total += (*other)[phase].size();
                mine[phase].reserve(total);
                for (Phases* other : theirs) {
                    std::vector<Diagnostic>& list = (*other)[phase];
                    mine[phase].insert(mine[phase].end(), std::make_move_iterator(list.begin()),
                                       std::make_move_iterator(list.end()));
                    std::vector<Diagnostic>().swap(list);
                }
            }
        });
    }

    std::map<std::string, std::vector<Diagnostic>> finish() && {
        std::vector<std::pair<const std::string, Phases>*> documents;
        for (auto& document : by_uri_) documents.push_back(&document);
        // Documents are independent: each is put in order on its own core.
        std::vector<std::vector<Diagnostic>> lists(documents.size());
        parallel_for_in(pool_, documents.size(),
                        [&](std::size_t i) { lists[i] = in_line_order(documents[i]->second); });
        std::map<std::string, std::vector<Diagnostic>> result;
        for (std::size_t i = 0; i < documents.size(); ++i) result.emplace(documents[i]->first, std::move(lists[i]));
        return result;
    }

private:
    using Phases = std::array<std::vector<Diagnostic>, kPhaseCount>;

    // One document's findings: rule by rule, each rule's in line order.
    static std::vector<Diagnostic> in_line_order(Phases& phases) {
        std::vector<Diagnostic> list;
        std::size_t total = 0;
        for (const std::vector<Diagnostic>& phase : phases) total += phase.size();
        list.reserve(total);
        // Records are large: sort their positions, then move each once.
        std::vector<std::size_t> order;
        for (std::vector<Diagnostic>& phase : phases) {
            order.resize(phase.size());
            std::iota(order.begin(), order.end(), std::size_t{0});
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                const Diagnostic& x = phase[a];
                const Diagnostic& y = phase[b];
                if (x.range.start.line != y.range.start.line) return x.range.start.line < y.range.start.line;
                return x.message < y.message;
            });
            for (std::size_t i : order) list.push_back(std::move(phase[i]));
        }
        return list;
    }

    WorkPool* pool_ = nullptr;
    std::unordered_map<std::string, std::optional<std::string>> uris_;
    std::map<std::string, Phases> by_uri_;
};

// Calls `visit(key, entries, findings)` for every key of the translation
// table, slices of its buckets on all cores, and gathers what they found.
// The order findings are gathered in does not matter: `finish` sorts them.
template <typename Visit>
void visit_keys_in_parallel(const CatalogIndex& index, Findings& findings, const Visit& visit) {
    const auto& table = index.by_key;
    const std::size_t buckets = table.bucket_count();
    const std::size_t slices = std::min<std::size_t>(buckets, 64);
    std::vector<Findings> parts(slices);
    parallel_for_in(findings.pool(), slices, [&](std::size_t slice) {
        Findings& part = parts[slice];
        for (std::size_t bucket = slice * buckets / slices; bucket < (slice + 1) * buckets / slices; ++bucket) {
            for (auto it = table.begin(bucket); it != table.end(bucket); ++it) visit(it->first, it->second, part);
        }
    });
    findings.absorb(parts);
}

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

void inconsistent_translations(const CatalogIndex& index, Findings& all_findings) {
    auto qualifies = [](const CatalogEntry& entry) {
        return !entry.obsolete && !entry.fuzzy && has_translation(entry);
    };
    visit_keys_in_parallel(
        index, all_findings, [&](const CatalogKey& key, const std::vector<CatalogEntry>& entries, Findings& findings) {
            // Most keys have one entry per locale: rule them out before grouping.
            if (std::count_if(entries.begin(), entries.end(), qualifies) < 2) return;
            std::map<std::string, std::vector<const CatalogEntry*>> groups;
            for (const CatalogEntry& entry : entries) {
                if (qualifies(entry)) groups[entry.locale].push_back(&entry);
            }
            for (auto& [locale, members] : groups) {
                if (members.size() < 2) continue;
                const std::vector<std::string>& first_msgstr = members.front()->msgstr;
                const bool conflict = std::any_of(members.begin(), members.end(), [&](const CatalogEntry* member) {
                    return member->msgstr != first_msgstr;
                });
                if (!conflict) continue;

                std::sort(members.begin(), members.end(), entry_before);
                std::vector<DiagnosticRelatedInformation> related;
                for (const CatalogEntry* member : members) {
                    const std::optional<std::string>& uri = findings.uri_of(member->path);
                    if (!uri) continue;
                    related.push_back(DiagnosticRelatedInformation{
                        ByteLocation{*uri, entry_line_range(member->line)},
                        member->msgstr.empty() ? std::string() : rules::message_value(member->msgstr.front())});
                }
                for (const CatalogEntry* member : members) {
                    const std::optional<std::string>& uri = findings.uri_of(member->path);
                    if (!uri) continue;
                    Diagnostic diagnostic = rules::formatted_code_diagnostic(
                        entry_line_range(member->line), "proj/inconsistent-translation",
                        rules::message_value(key.msgid), rules::message_value(locale));
                    diagnostic.related_information = related;
                    findings.add(*uri, kInconsistent, std::move(diagnostic));
                }
            }
        });
}

void unused_ids(const CatalogIndex& index, const std::vector<ExtractedCall>& calls, Findings& findings) {
    // One call whose msgid is not literal could name any key.
    if (std::any_of(calls.begin(), calls.end(), [](const ExtractedCall& call) { return !call.msgid; })) return;
    std::unordered_set<CatalogKeyView, CatalogKeyHash, CatalogKeyEqual> referenced;
    referenced.reserve(calls.size());
    for (const ExtractedCall& call : calls) {
        referenced.insert(
            CatalogKeyView{*call.msgid, call.msgctxt ? std::optional<std::string_view>(*call.msgctxt) : std::nullopt});
    }

    auto report = [](const CatalogEntry& entry, Findings& into) {
        const std::optional<std::string>& uri = into.uri_of(entry.path);
        if (!uri) return;
        into.add(*uri, kUnused,
                 rules::formatted_code_diagnostic(entry_line_range(entry.line), "proj/unused-id",
                                                  rules::message_value(entry.msgid)));
    };

    visit_keys_in_parallel(index, findings,
                           [&](const CatalogKey& key, const std::vector<CatalogEntry>& entries, Findings& part) {
                               if (referenced.contains(key)) return;
                               for (const CatalogEntry& entry : entries) {
                                   if (!entry.obsolete) report(entry, part);
                               }
                           });

    // Each unreferenced template key once, at its live template entry whose
    // path is least.
    std::unordered_map<CatalogKey, const CatalogEntry*, CatalogKeyHash> template_of_key;
    for (const auto& [domain_key, entry] : index.templates) {
        if (!entry.obsolete && !referenced.contains(domain_key.key))
            keep_least_path(template_of_key[domain_key.key], entry);
    }
    for (const auto& [key, entry] : template_of_key) report(*entry, findings);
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
                         rules::formatted_code_diagnostic(ByteRange{}, "proj/missing-locale-file",
                                                          rules::message_value(locale), rules::message_value(domain)));
        }
    }
}

}  // namespace

// Each rule's findings are put in line order within their own group, so
// the rules may run in any order.
struct ProjectRulesRun::Gathered {
    explicit Gathered(WorkPool* pool) : findings(pool) {}
    Findings findings;
};

ProjectRulesRun::ProjectRulesRun(const CatalogIndex& index, WorkPool* pool)
    : index_(&index), gathered_(std::make_unique<Gathered>(pool)) {
    inconsistent_translations(index, gathered_->findings);
    missing_locale_files(index, gathered_->findings);
}

ProjectRulesRun::~ProjectRulesRun() = default;
ProjectRulesRun::ProjectRulesRun(ProjectRulesRun&&) noexcept = default;
ProjectRulesRun& ProjectRulesRun::operator=(ProjectRulesRun&&) noexcept = default;

std::map<std::string, std::vector<Diagnostic>> ProjectRulesRun::finish(const std::vector<ExtractedCall>& calls) && {
    unused_ids(*index_, calls, gathered_->findings);
    return std::move(gathered_->findings).finish();
}

std::map<std::string, std::vector<Diagnostic>> project_diagnostics(const CatalogIndex& index,
                                                                   const std::vector<ExtractedCall>& calls) {
    return ProjectRulesRun(index).finish(calls);
}

}  // namespace vorlane
