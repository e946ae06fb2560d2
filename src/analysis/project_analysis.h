#pragma once
// The analysis of a whole project, shared by `vorlane check` and the server's
// rebuild: every catalog loaded (side by side) and indexed once, the
// workspace's sources scanned, the project rules and each catalog's (and,
// when asked, each source's) rules run against the index. It prints and
// publishes nothing: results go to the caller's hooks, each as soon as it is
// ready, and the caller decides what to show.
//
// Threads: everything runs on one WorkPool, handed in. The calling thread
// hands the pool two rounds of work and is the only one that waits: first the
// loads (the scan beside them), the index being built by whichever load ends
// last, unless the catalogs were loaded ahead (CatalogPreload); then the project rules beside each file's rules. A
// catalog's result needs the project rules too: one that is ready first is parked and delivered by the project rules'
// own job when they end, so no job waits for another.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/catalog_load.h"
#include "analysis/catalog_preload.h"
#include "analysis/source_scan.h"
#include "catalog/catalog_index.h"
#include "catalog/loader.h"
#include "extract/extracted_call.h"
#include "features/diagnostics/diagnostic.h"
#include "util/file_io.h"
#include "util/path_key.h"

namespace vorlane {

class WorkPool;

// The project findings of one document (a catalog or template file).
struct DocumentDiagnostics {
    std::string uri;
    std::optional<std::filesystem::path> path;  // none when the URI names no path
    std::vector<Diagnostic> diagnostics;
};

struct ProjectAnalysisInput {
    // Catalog files, distinct; results name them by their place in this list.
    // Paths outside the catalog layout are skipped without an error.
    std::vector<std::filesystem::path> catalog_paths;
    // Editor text of an open catalog: loaded from it, falling back to the
    // file when the text does not load.
    CatalogTextLookup editor_text;
    // Keep the bytes and identity of every catalog loaded from its file.
    bool keep_catalogs_as_read = false;
    // The catalogs loaded ahead (of `catalog_paths`, without
    // keep_catalogs_as_read); loaded here when absent or when it gives none.
    std::shared_ptr<CatalogPreload> preload;
    // The workspace's sources; none when absent.
    std::shared_ptr<SourceScan> scan;
    // Run the source rules on every scanned source.
    bool source_rules = false;
};

struct ProjectAnalysisHooks {
    // Takes the new index (built from `entry_count` entries), on the pool
    // thread that finished the last load, and returns the index the rules
    // read; it must stay unchanged until the analysis returns. Unset: the
    // analysis keeps it.
    std::function<const CatalogIndex&(CatalogIndex index, std::size_t entry_count)> install_index;
    // The calls the project rules see, on the calling thread once the scan is
    // done. Unset: every call of every scanned source, in walk order.
    std::function<std::vector<ExtractedCall>(const std::vector<ScannedSource>& sources)> project_calls;
    // The catalogs that cannot be loaded (ProjectAnalysisResult::catalog_failures),
    // on the calling thread once every load is done, before any rule's results.
    std::function<void(const std::vector<CatalogLoadFailure>& failures)> on_load_failures;
    // Whether a catalog's rules run. Unset: every catalog's.
    std::function<bool(std::size_t catalog, const std::string& uri)> wants_catalog;
    // The project findings by document, ascending by URI; on a pool thread,
    // before any catalog's delivery.
    std::function<void(std::vector<DocumentDiagnostics> documents)> on_project;
    // A catalog's own findings (every catalog with a URI whose rules ran, an
    // empty list included), once its rules and the project rules are done;
    // on pool threads, several at once.
    std::function<void(std::size_t catalog, const std::string& uri, std::vector<Diagnostic> diagnostics)> on_catalog;
    // A scanned source's findings, with `source_rules`; on pool threads.
    std::function<void(std::size_t source, const ScannedSource& scanned, std::vector<Diagnostic> diagnostics)>
        on_source;
};

struct ProjectAnalysisResult {
    // Every catalog whose text cannot be loaded, in list order: with editor
    // texts, the editor's text of an open catalog (whose entries then come
    // from the file when it loads), else the file.
    std::vector<CatalogLoadFailure> catalog_failures;
    // With keep_catalogs_as_read: each loaded file's bytes and identity.
    std::map<PathKey, FileRead> catalogs_as_read;
    // Entries loaded, all catalogs together.
    std::size_t entry_count = 0;
    // What the results were computed from (the index when the analysis kept
    // it, the scan, the project's calls): a command about to exit may leave
    // it unfreed.
    std::shared_ptr<const void> inputs;
};

// Runs the analysis on `pool` and this thread; returns when every hook has
// been called. An exception from a hook or a rule is rethrown here, after the
// pool's work has stopped.
ProjectAnalysisResult analyse_project(WorkPool& pool, const ProjectAnalysisInput& input,
                                      const ProjectAnalysisHooks& hooks);

// Every call of every source, in walk order (copied source by source on `pool`).
std::vector<ExtractedCall> calls_of_sources(WorkPool& pool, const std::vector<ScannedSource>& sources);

}  // namespace vorlane
