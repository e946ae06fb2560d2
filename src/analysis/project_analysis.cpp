#include "analysis/project_analysis.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <utility>

#include "analysis/catalog_load.h"
#include "concurrency/work_pool.h"
#include "features/diagnostics/catalog_rules.h"
#include "features/diagnostics/project_rules.h"
#include "features/diagnostics/source_rules.h"
#include "util/uri.h"

namespace vorlane {

namespace {

// What the results were computed from, kept for the caller.
struct AnalysisInputs {
    std::optional<CatalogIndex> index;  // when no hook took it
    std::shared_ptr<SourceScan> scan;
    std::vector<ExtractedCall> calls;
};

// Catalog results that are ready before the project rules are: held until
// the project rules' job hands them on (spread over the pool), so that no job
// waits for another.
class CatalogDelivery {
public:
    CatalogDelivery(WorkPool& pool, std::size_t catalogs, const ProjectAnalysisHooks& hooks,
                    const std::vector<std::string>& uris)
        : pool_(pool), hooks_(hooks), uris_(uris), parked_(catalogs) {}

    void deliver(std::size_t catalog, std::vector<Diagnostic> diagnostics) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!project_done_) {
                parked_[catalog] = std::move(diagnostics);
                parked_count_ += 1;
                return;
            }
        }
        hand_on(catalog, std::move(diagnostics));
    }

    // The project rules are done: every parked result goes on.
    void project_done() {
        std::vector<std::optional<std::vector<Diagnostic>>> parked;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            project_done_ = true;
            parked.swap(parked_);
        }
        std::vector<std::size_t> waiting;
        waiting.reserve(parked_count_);
        for (std::size_t catalog = 0; catalog < parked.size(); ++catalog) {
            if (parked[catalog]) waiting.push_back(catalog);
        }
        pool_.for_each(waiting.size(), [&](std::size_t i) {
            hand_on(waiting[i], std::move(*parked[waiting[i]]));
            parked[waiting[i]].reset();
        });
    }

private:
    void hand_on(std::size_t catalog, std::vector<Diagnostic> diagnostics) {
        if (hooks_.on_catalog) hooks_.on_catalog(catalog, uris_[catalog], std::move(diagnostics));
    }

    WorkPool& pool_;
    const ProjectAnalysisHooks& hooks_;
    const std::vector<std::string>& uris_;
    std::mutex mutex_;
    bool project_done_ = false;
    std::size_t parked_count_ = 0;  // guarded by mutex_ until project_done_
    std::vector<std::optional<std::vector<Diagnostic>>> parked_;
};

}  // namespace

std::vector<ExtractedCall> calls_of_sources(WorkPool& pool, const std::vector<ScannedSource>& sources) {
    std::vector<std::size_t> offsets(sources.size() + 1, 0);
    for (std::size_t i = 0; i < sources.size(); ++i) offsets[i + 1] = offsets[i] + sources[i].file.calls.size();
    std::vector<ExtractedCall> calls(offsets.back());
    pool.for_each(sources.size(), [&](std::size_t i) {
        std::copy(sources[i].file.calls.begin(), sources[i].file.calls.end(),
                  calls.begin() + static_cast<std::ptrdiff_t>(offsets[i]));
    });
    return calls;
}

ProjectAnalysisResult analyse_project(WorkPool& pool, const ProjectAnalysisInput& input,
                                      const ProjectAnalysisHooks& hooks) {
    ProjectAnalysisResult result;
    const std::vector<std::filesystem::path>& paths = input.catalog_paths;
    const std::size_t catalog_count = paths.size();
    auto inputs = std::make_shared<AnalysisInputs>();
    inputs->scan = input.scan;

    // Round one: the loads, and the scan beside them (unless it runs
    // elsewhere already). Each loaded file goes into the index as soon as
    // every file before it has; the thread that adds the last one finishes
    // the index and starts the project rules that need only the index, while
    // the scan goes on. Catalogs loaded ahead skip all of that.
    std::vector<CatalogLoad> loads(catalog_count);
    CatalogIndexBuilder builder;
    const CatalogIndex* index = nullptr;
    std::optional<ProjectRulesRun> project;
    const auto install = [&](CatalogIndex built) {
        if (hooks.install_index) {
            index = &hooks.install_index(std::move(built), result.entry_count);
        } else {
            inputs->index.emplace(std::move(built));
            index = &*inputs->index;
        }
        project.emplace(*index, &pool);
    };
    const auto finish_index = [&] {
        result.entry_count = builder.entry_count();
        install(std::move(builder).finish(&pool));
    };
    // Which loads have ended, and the next file the index takes; one thread
    // at a time adds files, the others leave theirs to it.
    std::mutex adding_mutex;
    std::vector<bool> loaded(catalog_count, false);
    std::size_t next_to_add = 0;
    bool adding = false;
    const auto add_loaded = [&](std::size_t catalog) {
        std::unique_lock<std::mutex> lock(adding_mutex);
        loaded[catalog] = true;
        if (adding) return;
        adding = true;
        bool added_last = false;
        while (next_to_add < catalog_count && loaded[next_to_add]) {
            CatalogLoad& load = loads[next_to_add++];
            added_last = next_to_add == catalog_count;
            lock.unlock();
            if (load.loaded && *load.loaded) builder.add_file(std::move(load.loaded->value()));
            lock.lock();
        }
        adding = false;
        lock.unlock();
        if (added_last) finish_index();
    };
    // Loaded ahead: only the index is left to install (the scan is waited
    // for below, as it is after the loads).
    std::optional<PreloadedCatalogs> preloaded;
    if (input.preload) preloaded = input.preload->take();
    if (preloaded) {
        result.entry_count = preloaded->entry_count;
        result.catalog_failures = std::move(preloaded->failures);
        install(std::move(preloaded->index));
    } else {
        const std::size_t scan_jobs = input.scan != nullptr ? 1 : 0;
        pool.for_each(scan_jobs + catalog_count, [&](std::size_t job) {
            if (job < scan_jobs) {
                input.scan->run();
                return;
            }
            loads[job - scan_jobs] =
                load_one_catalog(paths[job - scan_jobs], input.editor_text, input.keep_catalogs_as_read);
            add_loaded(job - scan_jobs);
        });
        if (catalog_count == 0) finish_index();
        for (std::size_t i = 0; i < catalog_count; ++i) {
            CatalogLoad& load = loads[i];
            if (load.failure) result.catalog_failures.push_back(CatalogLoadFailure{i, std::move(*load.failure)});
            if (load.loaded && *load.loaded && input.keep_catalogs_as_read && load.from_file) {
                result.catalogs_as_read.emplace(PathKey(paths[i]), std::move(load.as_read));
            }
        }
    }
    preloaded.reset();
    loads.clear();
    if (hooks.on_load_failures) hooks.on_load_failures(result.catalog_failures);

    // The calls, once the scan is done (waited for here, on the calling thread).
    static const std::vector<ScannedSource> kNoSources;
    const std::vector<ScannedSource>& sources = input.scan != nullptr ? input.scan->result() : kNoSources;
    inputs->calls = hooks.project_calls ? hooks.project_calls(sources) : calls_of_sources(pool, sources);

    // Round two: the rest of the project rules beside every file's rules.
    std::vector<std::string> uris(catalog_count);
    std::vector<std::vector<const CatalogEntry*>> catalog_entries(catalog_count);
    std::vector<std::size_t> catalog_order;
    catalog_order.reserve(catalog_count);
    for (std::size_t i = 0; i < catalog_count; ++i) {
        std::optional<std::string> uri = path_to_uri(paths[i]);
        if (!uri) continue;
        uris[i] = std::move(*uri);
        if (hooks.wants_catalog && !hooks.wants_catalog(i, uris[i])) continue;
        catalog_entries[i] = entries_in_catalog_file(*index, paths[i]);
        catalog_order.push_back(i);
    }
    // The largest catalogs start first, so that none of them is left to run alone at the end.
    std::stable_sort(catalog_order.begin(), catalog_order.end(), [&](std::size_t a, std::size_t b) {
        return catalog_entries[a].size() > catalog_entries[b].size();
    });
    CatalogDelivery delivery(pool, catalog_count, hooks, uris);
    const std::size_t source_jobs = input.source_rules ? sources.size() : 0;
    pool.for_each(1 + catalog_order.size() + source_jobs, [&](std::size_t job) {
        if (job == 0) {
            std::vector<DocumentDiagnostics> documents;
            for (auto& [uri, found] : std::move(*project).finish(inputs->calls)) {
                documents.push_back(DocumentDiagnostics{uri, uri_to_path(uri), std::move(found)});
            }
            if (hooks.on_project) hooks.on_project(std::move(documents));
            delivery.project_done();
            return;
        }
        if (job <= catalog_order.size()) {
            const std::size_t i = catalog_order[job - 1];
            std::vector<Diagnostic> found = catalog_entries[i].empty()
                                                ? std::vector<Diagnostic>{}
                                                : catalog_diagnostics(catalog_entries[i], uris[i], *index);
            catalog_entries[i] = {};
            delivery.deliver(i, std::move(found));
            return;
        }
        const std::size_t s = job - 1 - catalog_order.size();
        std::vector<Diagnostic> found = source_diagnostics(sources[s].file.calls, *index);
        if (hooks.on_source) hooks.on_source(s, sources[s], std::move(found));
    });
    result.inputs = std::move(inputs);
    return result;
}

}  // namespace vorlane
