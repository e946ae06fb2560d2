/*
 * Runs one analysis pass for check. It resolves the locale directories, gathers the distinct
 * catalog files, and counts templates and unread files. It then drives analyse_project through
 * hooks that turn each file's diagnostics into filtered findings on the worker that produced them.
 * Each hook writes only its own slot in a per-file vector, so workers never share a slot. After
 * the analysis the slots are joined as catalogs, then project, then sources, together with load
 * failures, a failed source scan and the counts that the command's warnings need.
 */
#include "cli/check/check_core.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>

#include "analysis/project_analysis.h"
#include "analysis/source_scan.h"
#include "catalog/discovery.h"
#include "cli/check/check_paths.h"
#include "concurrency/work_pool.h"
#include "config/project_root.h"
#include "features/diagnostics/diagnostic_filter.h"
#include "util/file_kind.h"
#include "util/path_key.h"

namespace vorlane {

namespace {

// UINT32_MAX is kept as it is, not wrapped to 0, so that value never turns into a position before
// the first line or column.
std::uint32_t one_based(std::uint32_t zero_based) {
    return zero_based == std::numeric_limits<std::uint32_t>::max() ? zero_based : zero_based + 1;
}

// The findings of one file's diagnostics through the configured filter, all
// sharing `path`.
std::vector<Finding> findings_of(std::vector<Diagnostic> diagnostics, const SharedPath& path,
                                 const DiagnosticsConfig& config) {
    std::vector<Finding> findings;
    // A file without diagnostics skips the filter call entirely.
    if (diagnostics.empty()) return findings;
    std::vector<Diagnostic> kept = apply_diagnostics_config(std::move(diagnostics), config);
    findings.reserve(kept.size());
    for (const Diagnostic& diagnostic : kept) {
        // Diagnostics without a text code are dropped here, after filtering.
        if (auto finding = finding_from_diagnostic(diagnostic, path)) findings.push_back(std::move(*finding));
    }
    return findings;
}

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
    // A missing severity reads as 2; otherwise the enum's numeric value is passed through.
    finding.severity = diagnostic.severity ? static_cast<std::uint32_t>(*diagnostic.severity) : 2;
    return finding;
}

CheckOutcome run_check(const std::filesystem::path& root, const Config& config, const DiagnosticsConfig& diagnostics,
                       const std::vector<std::filesystem::path>& paths, bool restrict, bool keep_catalogs_as_read) {
    CheckOutcome outcome;
    // One set of threads for loading, extraction, the rules and the findings.
    auto pool = std::make_shared<WorkPool>();

    ProjectAnalysisInput input;
    // Each file loaded and checked once, however often repeated or nested
    // locale directories list it; results in discovery order.
    outcome.locale_dirs = resolve_locale_dirs(root, config);
    input.catalog_paths = distinct_paths(discover_catalogs(outcome.locale_dirs));
    outcome.catalog_files = input.catalog_paths.size();
    // Templates are counted by the "pot" extension among the distinct paths, so a template listed
    // twice counts once.
    outcome.template_files = static_cast<std::size_t>(
        std::count_if(input.catalog_paths.begin(), input.catalog_paths.end(),
                      [](const std::filesystem::path& path) { return file_extension(path) == "pot"; }));
    outcome.unread_catalogs = unread_catalogs(input.catalog_paths, outcome.locale_dirs);
    input.keep_catalogs_as_read = keep_catalogs_as_read;
    // The scan shares the pool with the analysis; its failure is read back once analyse_project
    // returns.
    input.scan = std::make_shared<SourceScan>(root, config, pool);
    input.source_rules = true;

    // Each file's findings through the filter, on the thread that computed
    // its diagnostics; with `restrict`, a file outside `paths` keeps none
    // (one file-system look-up per file, not per finding).
    const auto file_findings = [&](std::vector<Diagnostic> found, SharedPath path) {
        std::vector<Finding> findings = findings_of(std::move(found), path, diagnostics);
        // Only the first finding is tested: all findings from one call share `path`, so one
        // look-up decides the whole file; for example, 12 findings in an excluded file are cleared
        // after one check.
        if (restrict && !findings.empty() && !keep_findings_under_paths(findings.front(), paths)) findings.clear();
        return findings;
    };
    // Catalog slots are sized here from catalog_paths, so on_catalog can write its index from any
    // thread; project and source slots are sized inside their hooks.
    std::vector<std::vector<Finding>> catalog_results(input.catalog_paths.size());
    std::vector<std::vector<Finding>> project_results;
    std::vector<std::vector<Finding>> source_results;
    ProjectAnalysisHooks hooks;
    hooks.on_project = [&](std::vector<DocumentDiagnostics> documents) {
        // Sized before the parallel loop, so each index writes only its own slot; a document
        // without a path leaves its slot empty.
        project_results.resize(documents.size());
        pool->for_each(documents.size(), [&](std::size_t i) {
            if (!documents[i].path) return;
            project_results[i] =
                file_findings(std::move(documents[i].diagnostics), SharedPath(std::move(*documents[i].path)));
        });
    };
    hooks.on_catalog = [&](std::size_t catalog, const std::string&, std::vector<Diagnostic> found) {
        catalog_results[catalog] = file_findings(std::move(found), SharedPath(input.catalog_paths[catalog]));
    };
    hooks.project_calls = [&](const std::vector<ScannedSource>& sources) {
        // Sized here, before the source rules run, so their slots stay put.
        source_results.resize(sources.size());
        outcome.sources_with_calls.reserve(sources.size());
        for (const ScannedSource& source : sources) {
            outcome.gettext_calls += source.file.calls.size();
            outcome.sources_with_calls.push_back(source.path);
        }
        return calls_of_sources(*pool, sources);
    };
    hooks.on_source = [&](std::size_t source, const ScannedSource& scanned, std::vector<Diagnostic> found) {
        source_results[source] = file_findings(std::move(found), SharedPath(scanned.path));
    };
    ProjectAnalysisResult analysis = analyse_project(*pool, input, hooks);
    for (const CatalogLoadFailure& failure : analysis.catalog_failures) {
        outcome.catalog_errors.push_back(failure.error.message());
    }
    outcome.loaded_catalog_files =
        outcome.catalog_files - unread_catalog_count(outcome.unread_catalogs) - analysis.catalog_failures.size();
    // A scan that failed would otherwise read as a project without findings.
    if (const std::optional<std::string>& failure = input.scan->failure()) {
        outcome.catalog_errors.push_back(root.string() + ": source scan failed: " + *failure);
    }
    // Kept so unchecked_path_warnings can tell which given paths held a catalog.
    outcome.catalog_paths = input.catalog_paths;
    outcome.catalogs_as_read = std::move(analysis.catalogs_as_read);
    outcome.analysis = std::move(analysis.inputs);

    // Catalog findings, then project findings, then source findings.
    std::size_t total = 0;
    // The total is counted first so that a single reserve suffices; findings are then moved out of
    // the slot vectors, not copied.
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
    return outcome;
}

}  // namespace vorlane
