#include "server/tasks/rebuild_task.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/loader.h"
#include "concurrency/work_pool.h"
#include "extract/keywords.h"
#include "extract/workspace_scan.h"
#include "features/diagnostics/catalog_rules.h"
#include "features/diagnostics/diagnostic_filter.h"
#include "features/diagnostics/project_rules.h"
#include "server/catalog_paths.h"
#include "server/document_lint.h"
#include "server/lint.h"
#include "server/open_documents.h"
#include "util/logging.h"
#include "util/memory.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace vorlane {

namespace {

using DocumentText = std::pair<std::string, std::string>;  // URI, text

std::set<std::string> uris_of(const std::vector<DocumentText>& documents) {
    std::set<std::string> uris;
    for (const DocumentText& document : documents) uris.insert(document.first);
    return uris;
}

// One scan of the workspace's source files, started ahead of the rebuild that
// uses it. It leaves out no file: the open documents are taken out when the
// result is used, so a document opened or closed after the scan began still
// counts with its editor text. Whoever comes first runs it: a pool thread
// that starts before the rebuild needs the result, else the rebuild itself,
// which then does not wait behind a busy blocking pool.
class SourceScan {
public:
    SourceScan(std::filesystem::path root, const Config& config, std::shared_ptr<WorkPool> pool)
        : root_(std::move(root)),
          extra_keywords_(config.extra_keywords),
          jinja_extensions_(config.jinja_extensions),
          pool_(std::move(pool)),
          result_(promise_.get_future().share()) {}

    // Whether the scan read what a rebuild with `config` would read.
    bool made_with(const std::filesystem::path& root, const Config& config) const {
        return root == root_ && config.extra_keywords == extra_keywords_ &&
               config.jinja_extensions == jinja_extensions_;
    }

    // Runs the scan unless it has begun already.
    void run() {
        if (claimed_.exchange(true)) return;
        std::vector<ScannedSource> sources;
        try {
            const KeywordMap keywords = build_keyword_map(extra_keywords_);
            sources = scan_workspace(root_, jinja_extensions_, keywords, {}, false, pool_.get());
        } catch (const std::exception& error) {
            log_event(LogLevel::Debug, kServerLogTarget, std::string("workspace source scan failed: ") + error.what());
            sources.clear();
        }
        promise_.set_value(std::move(sources));
    }

    // The scanned files, running the scan here when no one has started it.
    const std::vector<ScannedSource>& result() {
        run();
        return result_.get();
    }

private:
    std::filesystem::path root_;
    std::vector<std::string> extra_keywords_;
    std::vector<std::string> jinja_extensions_;
    std::shared_ptr<WorkPool> pool_;
    std::atomic<bool> claimed_{false};
    std::promise<std::vector<ScannedSource>> promise_;
    std::shared_future<std::vector<ScannedSource>> result_;
};

// The calls of the scanned files, leaving out the open documents (whose editor
// text counts instead): by exact URI text, and by path, since editors encode
// URIs differently.
std::vector<ExtractedCall> calls_outside(const std::vector<ScannedSource>& sources,
                                         const std::set<std::string>& open_uris) {
    std::set<PathKey> open_paths;
    for (const std::string& uri : open_uris) {
        if (std::optional<std::filesystem::path> path = uri_to_path(uri)) open_paths.insert(PathKey(*path));
    }
    std::vector<ExtractedCall> calls;
    for (const ScannedSource& source : sources) {
        if (open_uris.contains(source.file.uri) || open_paths.contains(PathKey(source.path))) continue;
        calls.insert(calls.end(), source.file.calls.begin(), source.file.calls.end());
    }
    return calls;
}

// The threads a rebuild's loads, scan and rules share, and the scan started
// for it at the first fire of its quiet period, if any.
struct RebuildStart {
    std::shared_ptr<WorkPool> pool;
    std::shared_ptr<SourceScan> scan;
};

// Starts the workspace scan on the blocking pool, with the configuration of
// now; none without a workspace root.
RebuildStart start_source_scan(const Server& server) {
    RebuildStart start{std::make_shared<WorkPool>(), nullptr};
    const std::filesystem::path* root = server.state->workspace_root.get();
    if (root == nullptr) return start;
    start.scan = std::make_shared<SourceScan>(*root, *server.state->config.read(), start.pool);
    server.tasks->spawn_blocking([scan = start.scan] { scan->run(); });
    return start;
}

// Every listed catalog's entries, one list per file in list order, the files
// loaded side by side; a file listed twice is loaded once.
std::vector<std::vector<CatalogEntry>> load_listed_catalogs(const ServerState& state, WorkPool& pool,
                                                            const std::vector<std::filesystem::path>& paths) {
    const std::vector<std::filesystem::path> distinct = distinct_catalog_paths(paths);
    auto editor_text = [&state](const std::filesystem::path& path) { return open_text_for_path(state, path); };
    std::vector<std::vector<CatalogEntry>> per_file(distinct.size());
    pool.for_each(distinct.size(), [&](std::size_t i) { per_file[i] = load_catalogs({distinct[i]}, editor_text); });
    return per_file;
}

// One rebuild, using the scan in `start` when the configuration it read is
// still the one in place.
void rebuild_with(const Server& server, RebuildStart start) {
    ServerState& state = *server.state;
    // One set of threads for the source scan, the catalog loads beside it,
    // and the catalog rules; there only from the first fire to the end of
    // the rebuild.
    WorkPool& pool = *start.pool;

    // The workspace's calls do not depend on the catalogs: they are
    // collected while the catalogs load (or were, from the first fire on).
    const Config config = *state.config.read();
    const std::filesystem::path* root = state.workspace_root.get();
    std::shared_ptr<SourceScan> scan = start.scan;
    if (root != nullptr && (scan == nullptr || !scan->made_with(*root, config))) {
        // None started, or the keywords or template extensions changed since
        // it began (its calls may be wrong): scan again, as the loads begin.
        scan = std::make_shared<SourceScan>(*root, config, start.pool);
    }
    if (root == nullptr) scan = nullptr;
    std::shared_future<const std::vector<ScannedSource>*> pending_scan =
        std::async(std::launch::async, [scan]() -> const std::vector<ScannedSource>* {
            return scan != nullptr ? &scan->result() : nullptr;
        }).share();

    // Load every listed catalog; a file listed twice is loaded once.
    const std::vector<std::filesystem::path> paths = *state.catalog_files.read();
    std::vector<std::vector<CatalogEntry>> per_file = load_listed_catalogs(state, pool, paths);
    std::size_t entry_count = 0;
    for (const auto& file : per_file) entry_count += file.size();
    // Built from the per-file lists directly: no joined copy of every entry.
    state.index.replace(CatalogIndex::build_from_files(std::move(per_file)));
    // From now on source documents publish; the ones whose lint held back
    // until now are open, and are read below and linted again.
    state.catalogs_indexed.store(true);
    log_event(LogLevel::Info, kServerLogTarget, "catalog index rebuilt", {{"entries", entry_count}});

    const std::vector<std::filesystem::path> listed = distinct_catalog_paths(*state.catalog_files.read());
    // The open documents are read only now: one opened or edited while the
    // catalogs loaded was checked against the old index by its own
    // notification, and must be checked again against the new one.
    const std::vector<DocumentText> open_sources = open_source_texts(state);
    std::vector<ExtractedCall> calls = open_document_calls(open_sources, config);
    // The documents open now are linted again below, against the new index;
    // one opened later gets its first lint from didOpen, after the swap.
    // Open catalogs are published by those lints, which see the same index
    // and findings. (Read before the index lock: an entry of `open_documents`
    // comes first in the lock order.)
    const std::vector<std::string> open_uris = state.open_documents.keys();
    std::set<PathKey> open_paths;
    for (const std::string& uri : open_uris) {
        if (std::optional<std::filesystem::path> path = uri_to_path(uri)) open_paths.insert(PathKey(*path));
    }
    {
        auto index = state.index.read();
        // The project rules run beside the catalog rules; both only read the
        // index. Their findings are kept by catalog file: an open catalog's
        // own lint shows them too, until the next rebuild replaces them.
        std::set<std::string> project_uris;
        std::shared_future<void> project =
            std::async(std::launch::async, [&, scan = pending_scan] {
                // The rules that need only the index run while the
                // scan finishes.
                ProjectRulesRun rules(*index);
                const std::vector<ScannedSource>* sources = scan.get();
                std::vector<ExtractedCall> scanned =
                    sources != nullptr ? calls_outside(*sources, uris_of(open_sources)) : std::vector<ExtractedCall>{};
                calls.insert(calls.end(), std::make_move_iterator(scanned.begin()),
                             std::make_move_iterator(scanned.end()));
                std::map<PathKey, std::vector<Diagnostic>> project_by_path;
                for (auto& [uri, found] : std::move(rules).finish(calls)) {
                    project_uris.insert(uri);
                    if (std::optional<std::filesystem::path> path = uri_to_path(uri)) {
                        project_by_path[PathKey(*path)] = std::move(found);
                    }
                }
                state.project_findings.replace(std::move(project_by_path));
            }).share();
        // A document's list with the project findings stored for it, written
        // out and released; none for an open document (its own lint publishes).
        const auto publish = [&](const std::string& uri, std::vector<Diagnostic> list) {
            const std::optional<std::filesystem::path> path = uri_to_path(uri);
            if (path && open_paths.count(PathKey(*path)) != 0) return;
            if (path) {
                auto stored_project = state.project_findings.read();
                if (auto found = stored_project->find(PathKey(*path)); found != stored_project->end()) {
                    list.insert(list.end(), found->second.begin(), found->second.end());
                }
            }
            // Catalog and project findings sit at column 0: no text needed.
            publish_document_diagnostics(server.client, uri, "",
                                         apply_diagnostics_config(std::move(list), config.diagnostics),
                                         state.utf8_positions);
            server.client.wait_for_output();
        };
        std::vector<std::optional<std::string>> uris;
        for (const std::filesystem::path& path : listed) uris.push_back(path_to_uri(path));
        // Every listed catalog gets a publish (an empty one clears what the
        // client showed before), each as soon as its own rules and the project
        // rules are done rather than after every catalog's; a thread holds one
        // list at a time.
        // The catalog rules start once the scan is done: before, they would
        // take its threads, and the project rules wait for the scan.
        pending_scan.wait();
        pool.for_each(listed.size(), [&](std::size_t i) {
            if (!uris[i]) return;
            const std::optional<std::filesystem::path> path = uri_to_path(*uris[i]);
            if (path && open_paths.count(PathKey(*path)) != 0) return;
            std::vector<Diagnostic> list =
                catalog_diagnostics(entries_in_catalog_file(*index, listed[i]), *uris[i], *index);
            project.get();
            publish(*uris[i], std::move(list));
        });
        project.get();
        std::set<std::string> listed_uris;
        for (const std::optional<std::string>& uri : uris) {
            if (uri) listed_uris.insert(*uri);
        }
        for (const std::string& uri : project_uris) {
            if (!listed_uris.contains(uri)) publish(uri, {});
        }
    }
    // In each document's own lint queue, after any lint that started before
    // the swap.
    for (const std::string& uri : open_uris) schedule_lint(server, uri);

    // Answers, results or errors, are not looked at.
    if (state.inlay_hint_refresh) server.client.request("workspace/inlayHint/refresh", nlohmann::json());
    if (state.code_lens_refresh) server.client.request("workspace/codeLens/refresh", nlohmann::json());
}

}  // namespace

void rebuild_catalog_index(const Server& server) {
    rebuild_with(server, RebuildStart{std::make_shared<WorkPool>(), nullptr});
}

void rebuild_catalog_index_task(const Server& server, RebuildReceiver receiver,
                                std::chrono::steady_clock::duration quiet_period) {
    while (receiver.changed()) {
        // The source scan starts at the first fire and runs during the quiet
        // period; the fires after it start no other.
        RebuildStart start = start_source_scan(server);
        // Every fire within the quiet period starts it again.
        while (true) {
            const RebuildWait wait = receiver.wait_for(quiet_period);
            if (wait == RebuildWait::Closed) return;
            if (wait == RebuildWait::TimedOut) break;
        }
        try {
            rebuild_with(server, std::move(start));
        } catch (const std::exception& error) {
            log_event(LogLevel::Error, kServerLogTarget, std::string("catalog index rebuild failed: ") + error.what());
            // It may have failed after swapping in the first index and before
            // linting the open documents: a source document whose lint held
            // back for that index must not stay without its list.
            for (const std::string& uri : server.state->open_documents.keys()) schedule_lint(server, uri);
        }
        // The old index and the rebuild's lists are gone by now.
        release_free_memory();
    }
}

}  // namespace vorlane
