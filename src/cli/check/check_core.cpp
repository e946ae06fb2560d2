#include "cli/check/check_core.h"

#include <future>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

#include "catalog/catalog_index.h"
#include "catalog/discovery.h"
#include "catalog/loader.h"
#include "cli/check/check_paths.h"
#include "concurrency/parallel_for.h"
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

class FindingSink {
public:
    FindingSink(const DiagnosticsConfig& diagnostics, std::vector<Finding>& out)
        : diagnostics_(diagnostics), out_(out) {}

    void add(std::vector<Diagnostic> diagnostics, const std::filesystem::path& path) {
        for (const Diagnostic& diagnostic : apply_diagnostics_config(std::move(diagnostics), diagnostics_)) {
            if (auto finding = finding_from_diagnostic(diagnostic, path)) out_.push_back(std::move(*finding));
        }
    }

private:
    const DiagnosticsConfig& diagnostics_;
    std::vector<Finding>& out_;
};

}  // namespace

std::optional<Finding> finding_from_diagnostic(const Diagnostic& diagnostic, const std::filesystem::path& path) {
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
                       const std::vector<std::filesystem::path>& paths, bool restrict) {
    CheckOutcome outcome;

    // Catalogs: each file loaded once (files in parallel, results kept in
    // discovery order), the index built once.
    const std::vector<std::filesystem::path> catalog_paths = discover_catalogs(resolve_locale_dirs(root, config));
    std::vector<std::optional<Result<std::vector<CatalogEntry>>>> loads(catalog_paths.size());
    parallel_for(catalog_paths.size(), [&](std::size_t i) {
        if (const std::optional<LocaleDomain> locale_domain = catalog_locale_domain(catalog_paths[i])) {
            loads[i] = load_catalog_file(catalog_paths[i], locale_domain->locale, locale_domain->domain);
        }
    });
    std::vector<std::vector<CatalogEntry>> files;
    files.reserve(loads.size());
    for (auto& load : loads) {
        if (!load) continue;
        if (!*load) {
            outcome.catalog_errors.push_back(load->error());
            continue;
        }
        files.push_back(std::move(load->value()));
    }
    loads.clear();
    // The index is built on its own thread while the sources are extracted.
    std::future<CatalogIndex> index_built = std::async(std::launch::async, [files = std::move(files)]() mutable {
        return CatalogIndex::build_from_files(std::move(files));
    });

    // Sources: the walk decides the order; each file is read and extracted once.
    const KeywordMap keywords = build_keyword_map(config.extra_keywords);
    std::vector<ScannedSource> sources =
        scan_workspace(root, config.jinja_extensions, keywords, /*open_uris=*/{}, /*keep_texts=*/false);
    std::vector<ExtractedCall> all_calls;
    for (const ScannedSource& source : sources) {
        all_calls.insert(all_calls.end(), source.file.calls.begin(), source.file.calls.end());
    }

    const CatalogIndex index = index_built.get();

    // Rules: per file in parallel, gathered in the order reported.
    std::vector<std::vector<Diagnostic>> catalog_results(catalog_paths.size());
    parallel_for(catalog_paths.size(), [&](std::size_t i) {
        std::optional<std::string> uri = path_to_uri(catalog_paths[i]);
        if (!uri) return;
        const std::vector<const CatalogEntry*> file_entries = entries_in_catalog_file(index, catalog_paths[i]);
        if (!file_entries.empty()) catalog_results[i] = catalog_diagnostics(file_entries, *uri, index);
    });
    std::vector<std::vector<Diagnostic>> source_results(sources.size());
    parallel_for(sources.size(),
                 [&](std::size_t i) { source_results[i] = source_diagnostics(sources[i].file.calls, index); });

    FindingSink sink(diagnostics, outcome.findings);
    for (std::size_t i = 0; i < catalog_paths.size(); ++i) sink.add(std::move(catalog_results[i]), catalog_paths[i]);
    for (auto& [uri, document_diagnostics] : project_diagnostics(index, all_calls)) {
        std::optional<std::filesystem::path> path = uri_to_path(uri);
        if (!path) continue;
        sink.add(std::move(document_diagnostics), *path);
    }
    for (std::size_t i = 0; i < sources.size(); ++i) sink.add(std::move(source_results[i]), sources[i].path);

    if (restrict) {
        // One file-system look-up per file, not per finding.
        std::map<PathKey, bool> kept;
        std::erase_if(outcome.findings, [&](const Finding& f) {
            auto [it, inserted] = kept.try_emplace(PathKey(f.path));
            if (inserted) it->second = keep_findings_under_paths(f, paths);
            return !it->second;
        });
    }
    return outcome;
}

}  // namespace vorlane
