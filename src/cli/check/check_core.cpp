#include "cli/check/check_core.h"

#include <future>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <optional>

#include "catalog/catalog_index.h"
#include "catalog/discovery.h"
#include "catalog/loader.h"
#include "cli/check/check_paths.h"
#include "concurrency/work_pool.h"
#include "config/project_root.h"
#include "extract/keywords.h"
#include "extract/workspace_scan.h"
#include "features/diagnostics/catalog_rules.h"
#include "features/diagnostics/diagnostic_filter.h"
#include "features/diagnostics/project_rules.h"
#include "features/diagnostics/source_rules.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace vorlane {

namespace {

std::uint32_t one_based(std::uint32_t zero_based) {
    return zero_based == std::numeric_limits<std::uint32_t>::max() ? zero_based : zero_based + 1;
}

// The findings of one file's diagnostics through the configured filter, all
// sharing `path`.
std::vector<Finding> findings_of(std::vector<Diagnostic> diagnostics, const SharedPath& path,
                                 const DiagnosticsConfig& config) {
    std::vector<Finding> findings;
    if (diagnostics.empty()) return findings;
    std::vector<Diagnostic> kept = apply_diagnostics_config(std::move(diagnostics), config);
    findings.reserve(kept.size());
    for (const Diagnostic& diagnostic : kept) {
        if (auto finding = finding_from_diagnostic(diagnostic, path)) findings.push_back(std::move(*finding));
    }
    return findings;
}

// What the findings were computed from. Kept with the outcome, so that a
// caller about to exit can leave it unfreed.
struct CheckAnalysis {
    CatalogIndex index;
    std::vector<ScannedSource> sources;
    std::vector<ExtractedCall> all_calls;
};

}  // namespace

std::optional<Finding> finding_from_diagnostic(const Diagnostic& diagnostic, const SharedPath& path) {
    const std::string* code = diagnostic.code_text();
    if (code == nullptr) return std::nullopt;
    Finding finding;
    finding.path = path;
    finding.code = *code;
    finding.message = diagnostic.message;
    finding.line = one_based(diagnostic.range.start.line);
    finding.column = one_based(diagnostic.range.start.byte_column);
    finding.end_line = one_based(diagnostic.range.end.line);
    finding.end_column = one_based(diagnostic.range.end.byte_column);
    finding.severity = diagnostic.severity ? static_cast<std::uint32_t>(*diagnostic.severity) : 2;
    return finding;
}

CheckOutcome run_check(const std::filesystem::path& root, const Config& config, const DiagnosticsConfig& diagnostics,
                       const std::vector<std::filesystem::path>& paths, bool restrict, bool keep_catalogs_as_read) {
    CheckOutcome outcome;
    // One set of threads for loading, extraction and the rules.
    WorkPool pool;

    // Catalogs: each file loaded and checked once, however often repeated or
    // nested locale directories list it (files in parallel, results kept in
    // discovery order), the index built once.
    const std::vector<std::filesystem::path> catalog_paths =
        distinct_paths(discover_catalogs(resolve_locale_dirs(root, config)));

    auto analysis = std::make_shared<CheckAnalysis>();
    // Sources do not depend on the catalogs: the walk, reading and extraction
    // go on while the catalogs load and the index is built, on the same
    // threads. The walk decides the order; each file is read and extracted once.
    const KeywordMap keywords = build_keyword_map(config.extra_keywords);
    std::shared_future<void> scanned =
        std::async(std::launch::async, [&] {
            analysis->sources =
                scan_workspace(root, config.jinja_extensions, keywords, /*open_uris=*/{}, /*keep_texts=*/false, &pool);
            std::size_t call_count = 0;
            for (const ScannedSource& source : analysis->sources) call_count += source.file.calls.size();
            analysis->all_calls.reserve(call_count);
            for (const ScannedSource& source : analysis->sources) {
                analysis->all_calls.insert(analysis->all_calls.end(), source.file.calls.begin(),
                                           source.file.calls.end());
            }
        }).share();

    std::vector<std::optional<Result<std::vector<CatalogEntry>>>> loads(catalog_paths.size());
    std::vector<FileRead> reads(keep_catalogs_as_read ? catalog_paths.size() : 0);
    parallel_for_in(&pool, catalog_paths.size(), [&](std::size_t i) {
        if (const std::optional<LocaleDomain> locale_domain = catalog_locale_domain(catalog_paths[i])) {
            loads[i] = keep_catalogs_as_read
                           ? load_catalog_file(catalog_paths[i], locale_domain->locale, locale_domain->domain, reads[i])
                           : load_catalog_file(catalog_paths[i], locale_domain->locale, locale_domain->domain);
        }
    });
    std::vector<std::vector<CatalogEntry>> files;
    files.reserve(loads.size());
    for (std::size_t i = 0; i < loads.size(); ++i) {
        auto& load = loads[i];
        if (!load) continue;
        if (!*load) {
            outcome.catalog_errors.push_back(load->error());
            continue;
        }
        files.push_back(std::move(load->value()));
        if (keep_catalogs_as_read) outcome.catalogs_as_read.emplace(PathKey(catalog_paths[i]), std::move(reads[i]));
    }
    loads.clear();
    reads.clear();
    analysis->index = CatalogIndex::build_from_files(std::move(files));
    const CatalogIndex& index = analysis->index;

    // Rules. The project rules run beside the per-file rules (all only read
    // the index), those that need only the index while the scan finishes;
    // each per-file job turns its diagnostics into findings. Results are
    // gathered in the order reported.
    std::future<std::map<std::string, std::vector<Diagnostic>>> project =
        std::async(std::launch::async, [&, scan = scanned] {
            ProjectRulesRun rules(index);
            scan.wait();
            return std::move(rules).finish(analysis->all_calls);
        });
    scanned.get();
    const std::vector<ScannedSource>& sources = analysis->sources;
    std::vector<std::vector<const CatalogEntry*>> catalog_entries(catalog_paths.size());
    std::vector<std::optional<std::string>> catalog_uris(catalog_paths.size());
    for (std::size_t i = 0; i < catalog_paths.size(); ++i) {
        catalog_uris[i] = path_to_uri(catalog_paths[i]);
        if (catalog_uris[i]) catalog_entries[i] = entries_in_catalog_file(index, catalog_paths[i]);
    }
    // The largest catalogs start first, so that none of them is left to run alone at the end.
    std::vector<std::size_t> catalog_order(catalog_paths.size());
    std::iota(catalog_order.begin(), catalog_order.end(), std::size_t{0});
    std::stable_sort(catalog_order.begin(), catalog_order.end(), [&](std::size_t a, std::size_t b) {
        return catalog_entries[a].size() > catalog_entries[b].size();
    });
    std::vector<std::vector<Finding>> catalog_results(catalog_paths.size());
    std::vector<std::vector<Finding>> source_results(sources.size());
    parallel_for_in(&pool, catalog_paths.size() + sources.size(), [&](std::size_t job) {
        if (job >= catalog_paths.size()) {
            const ScannedSource& source = sources[job - catalog_paths.size()];
            source_results[job - catalog_paths.size()] =
                findings_of(source_diagnostics(source.file.calls, index), SharedPath(source.path), diagnostics);
            return;
        }
        const std::size_t i = catalog_order[job];
        if (catalog_entries[i].empty()) return;
        catalog_results[i] = findings_of(catalog_diagnostics(catalog_entries[i], *catalog_uris[i], index),
                                         SharedPath(catalog_paths[i]), diagnostics);
    });
    std::map<std::string, std::vector<Diagnostic>> by_document = project.get();
    std::vector<std::pair<const std::string, std::vector<Diagnostic>>*> documents;
    documents.reserve(by_document.size());
    for (auto& document : by_document) documents.push_back(&document);
    std::vector<std::vector<Finding>> project_results(documents.size());
    parallel_for_in(&pool, documents.size(), [&](std::size_t i) {
        std::optional<std::filesystem::path> path = uri_to_path(documents[i]->first);
        if (!path) return;
        project_results[i] = findings_of(std::move(documents[i]->second), SharedPath(std::move(*path)), diagnostics);
    });

    std::size_t total = 0;
    for (const auto* results : {&catalog_results, &project_results, &source_results}) {
        for (const std::vector<Finding>& file : *results) total += file.size();
    }
    outcome.findings.reserve(total);
    for (auto* results : {&catalog_results, &project_results, &source_results}) {
        for (std::vector<Finding>& file : *results) {
            outcome.findings.insert(outcome.findings.end(), std::make_move_iterator(file.begin()),
                                    std::make_move_iterator(file.end()));
        }
    }
    outcome.analysis = std::move(analysis);

    if (restrict) {
        // One file-system look-up per file, not per finding.
        std::map<PathKey, bool> kept;
        std::erase_if(outcome.findings, [&](const Finding& f) {
            auto [it, inserted] = kept.try_emplace(PathKey(f.path.get()));
            if (inserted) it->second = keep_findings_under_paths(f, paths);
            return !it->second;
        });
    }
    return outcome;
}

}  // namespace vorlane
