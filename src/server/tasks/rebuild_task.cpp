#include "server/tasks/rebuild_task.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <future>
#include <map>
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

// The calls of the workspace's source files, leaving out the open documents
// (whose editor text counts instead).
std::vector<ExtractedCall> workspace_calls(const std::filesystem::path& root, const Config& config,
                                           const std::set<std::string>& open_uris, WorkPool* pool) {
    std::vector<ExtractedCall> calls;
    try {
        const KeywordMap keywords = build_keyword_map(config.extra_keywords);
        for (SourceFile& file : scan_workspace_sources(root, config.jinja_extensions, keywords, open_uris, pool)) {
            calls.insert(calls.end(), std::make_move_iterator(file.calls.begin()),
                         std::make_move_iterator(file.calls.end()));
        }
    } catch (const std::exception& error) {
        log_event(LogLevel::Debug, kServerLogTarget, std::string("workspace source scan failed: ") + error.what());
        calls.clear();
    }
    return calls;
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

}  // namespace

void rebuild_catalog_index(const Server& server) {
    ServerState& state = *server.state;
    // One set of threads for the catalog loads, the source scan that runs
    // beside them, and the catalog rules; there only while the rebuild runs.
    WorkPool pool;

    // The workspace's calls do not depend on the catalogs: they are
    // collected while the catalogs load.
    const Config config = *state.config.read();
    const std::filesystem::path* root = state.workspace_root.get();
    const std::set<std::string> scan_open_uris = uris_of(open_source_texts(state));
    std::shared_future<std::vector<ExtractedCall>> pending_scan =
        std::async(std::launch::async, [&] {
            return root != nullptr ? workspace_calls(*root, config, scan_open_uris, &pool)
                                   : std::vector<ExtractedCall>{};
        }).share();

    // Load every listed catalog; a file listed twice is loaded once.
    const std::vector<std::filesystem::path> paths = *state.catalog_files.read();
    std::vector<std::vector<CatalogEntry>> per_file = load_listed_catalogs(state, pool, paths);
    std::size_t entry_count = 0;
    for (const auto& file : per_file) entry_count += file.size();
    // Built from the per-file lists directly: no joined copy of every entry.
    state.index.replace(CatalogIndex::build_from_files(std::move(per_file)));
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
        std::shared_future<void> project = std::async(std::launch::async, [&, scan = pending_scan] {
                                               // The rules that need only the index run while the
                                               // scan finishes.
                                               ProjectRulesRun rules(*index);
                                               std::vector<ExtractedCall> scanned = scan.get();
                                               if (root != nullptr && uris_of(open_sources) != scan_open_uris) {
                                                   // Documents opened or closed meanwhile: the scan
                                                   // left out the wrong files.
                                                   scanned =
                                                       workspace_calls(*root, config, uris_of(open_sources), &pool);
                                               }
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

void rebuild_catalog_index_task(const Server& server, RebuildReceiver receiver,
                                std::chrono::steady_clock::duration quiet_period) {
    while (receiver.changed()) {
        // Every fire within the quiet period starts it again.
        while (true) {
            const RebuildWait wait = receiver.wait_for(quiet_period);
            if (wait == RebuildWait::Closed) return;
            if (wait == RebuildWait::TimedOut) break;
        }
        try {
            rebuild_catalog_index(server);
        } catch (const std::exception& error) {
            log_event(LogLevel::Error, kServerLogTarget, std::string("catalog index rebuild failed: ") + error.what());
        }
        // The old index and the rebuild's lists are gone by now.
        release_free_memory();
    }
}

}  // namespace vorlane
