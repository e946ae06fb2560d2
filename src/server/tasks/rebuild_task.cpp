#include "server/tasks/rebuild_task.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/catalog_preload.h"
#include "analysis/project_analysis.h"
#include "analysis/source_scan.h"
#include "concurrency/work_pool.h"
#include "features/diagnostics/diagnostic_filter.h"
#include "features/diagnostics/unloadable_catalog.h"
#include "server/catalog_paths.h"
#include "server/document_lint.h"
#include "server/lint.h"
#include "server/open_documents.h"
#include "util/file_io.h"
#include "util/logging.h"
#include "util/memory.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace vorlane {

namespace {

// The calls of the scanned files, leaving out the open documents (whose editor
// text counts instead): by exact URI text, and by path, since editors encode
// URIs differently. Appended to `calls` source by source on `pool`.
std::vector<ExtractedCall> with_calls_outside(std::vector<ExtractedCall> calls, WorkPool& pool,
                                              const std::vector<ScannedSource>& sources,
                                              const std::set<std::string>& open_uris,
                                              const std::set<PathKey>& open_paths) {
    std::vector<std::size_t> offsets(sources.size() + 1, calls.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const ScannedSource& source = sources[i];
        const bool open = open_uris.contains(source.file.uri) || open_paths.contains(PathKey(source.path));
        offsets[i + 1] = offsets[i] + (open ? 0 : source.file.calls.size());
    }
    calls.resize(offsets.back());
    pool.for_each(sources.size(), [&](std::size_t i) {
        if (offsets[i + 1] == offsets[i]) return;
        std::copy(sources[i].file.calls.begin(), sources[i].file.calls.end(),
                  calls.begin() + static_cast<std::ptrdiff_t>(offsets[i]));
    });
    return calls;
}

// One WARN line for every catalog that cannot be loaded, in list order,
// unless the rebuild before found the same fault in it: a catalog left broken
// while other files change is reported once, not on every rebuild.
void log_load_failures(const std::vector<CatalogLoadFailure>& failures,
                       const std::map<PathKey, CatalogLoadError>& before,
                       const std::vector<std::filesystem::path>& paths) {
    for (const CatalogLoadFailure& failure : failures) {
        const auto known = before.find(PathKey(paths[failure.catalog]));
        if (known != before.end() && known->second == failure.error) continue;
        log_event(LogLevel::Warn, kServerLogTarget, "catalog cannot be loaded",
                  {{"path", failure.error.path}, {"line", failure.error.line}, {"error", failure.error.reason}});
    }
}

// Publishes an empty list for every document the rebuild before published
// that `documents` (this rebuild's) leaves out: a catalog deleted or renamed
// on disk, a file whose project findings went. One open in the editor is left
// to its own lint, whose text rules, and kept for when it closes.
void clear_dropped_documents(const Server& server, std::set<std::string> documents) {
    ServerState& state = *server.state;
    const auto is_open = [&](const std::string& uri) {
        const std::optional<std::filesystem::path> path = uri_to_path(uri);
        return path && is_open_document_path(state, *path);
    };
    const std::set<std::string> before = *state.rebuild_documents.read();
    for (const std::string& uri : before) {
        if (documents.contains(uri)) continue;
        if (is_open(uri)) {
            documents.insert(uri);
            continue;
        }
        publish_document_diagnostics(server.client, uri, "", {}, state.utf8_positions);
        // Opened meanwhile: its own list goes out after the empty one.
        if (is_open(uri)) schedule_lint(server, uri);
    }
    state.rebuild_documents.replace(std::move(documents));
}

// The threads a rebuild's loads, scan and rules share, and what was started
// for it at the first fire of its quiet period: the source scan and the
// catalog loads.
struct RebuildStart {
    std::shared_ptr<WorkPool> pool;
    std::shared_ptr<SourceScan> scan;
    std::shared_ptr<CatalogPreload> preload;
};

// The editor text of the open catalog at `path`, for the catalog loads.
CatalogTextLookup editor_texts(std::shared_ptr<const ServerState> state) {
    return [state = std::move(state)](const std::filesystem::path& path) { return open_text_for_path(*state, path); };
}

// Starts the workspace scan (with the configuration of now; none without a
// workspace root) and the catalog loads on the blocking pool.
RebuildStart start_ahead(const Server& server) {
    RebuildStart start{std::make_shared<WorkPool>(), nullptr, nullptr};
    start.preload = std::make_shared<CatalogPreload>(distinct_catalog_paths(*server.state->catalog_files.read()),
                                                     editor_texts(server.state), start.pool);
    server.tasks->spawn_blocking([preload = start.preload] { preload->run(); });
    const std::filesystem::path* root = server.state->workspace_root.get();
    if (root == nullptr) return start;
    start.scan = std::make_shared<SourceScan>(*root, *server.state->config.read(), start.pool);
    server.tasks->spawn_blocking([scan = start.scan] { scan->run(); });
    return start;
}

// One rebuild, using the scan in `start` when the configuration it read is
// still the one in place.
void rebuild_with(const Server& server, RebuildStart start) {
    ServerState& state = *server.state;
    // One set of threads for the source scan, the catalog loads beside it,
    // and the rules; there only from the first fire to the end of the rebuild.
    WorkPool& pool = *start.pool;

    const Config config = *state.config.read();
    ProjectAnalysisInput input;
    // A file listed twice is loaded once.
    input.catalog_paths = distinct_catalog_paths(*state.catalog_files.read());
    input.editor_text = [&state](const std::filesystem::path& path) { return open_text_for_path(state, path); };
    // Loaded ahead for the same list (a change of the list fires the trigger
    // again, which abandons them).
    if (start.preload != nullptr && start.preload->paths() == input.catalog_paths) {
        input.preload = start.preload;
    } else if (start.preload != nullptr) {
        start.preload->abandon();
    }
    // The workspace's calls do not depend on the catalogs: they are
    // collected while the catalogs load (or were, from the first fire on).
    const std::filesystem::path* root = state.workspace_root.get();
    if (root != nullptr) {
        input.scan = start.scan;
        // None started, or the keywords or template extensions changed since
        // it began (its calls may be wrong): scan again, as the loads begin.
        if (input.scan == nullptr || !input.scan->made_with(*root, config)) {
            input.scan = std::make_shared<SourceScan>(*root, config, start.pool);
        }
    }

    // Read once the new index is in place: the open documents, and their
    // paths (an open catalog is published by its own lint, which sees the
    // same index and findings), and the read lock the rules hold.
    std::set<std::string> open_source_uris;
    std::set<PathKey> open_source_paths;
    std::vector<std::string> open_uris;
    std::set<PathKey> open_paths;
    std::vector<ExtractedCall> open_calls;
    std::optional<RwLock<CatalogIndex>::ReadGuard> index;
    ProjectAnalysisHooks hooks;
    hooks.install_index = [&](CatalogIndex built, std::size_t entry_count) -> const CatalogIndex& {
        state.index.replace(std::move(built));
        // From now on source documents publish; the ones whose lint held back
        // until now are open, and are read below and linted again.
        state.catalogs_indexed.store(true);
        log_event(LogLevel::Info, kServerLogTarget, "catalog index rebuilt", {{"entries", entry_count}});
        // The open documents are read only now: one opened or edited while
        // the catalogs loaded was checked against the old index by its own
        // notification, and must be checked again against the new one; one
        // opened later gets its first lint from didOpen, after the swap.
        // (Read before the index lock: an entry of `open_documents` comes
        // first in the lock order.)
        // A source's calls come from its snapshot, extracted once per version.
        for (const std::shared_ptr<const DocumentSnapshot>& snapshot : open_snapshots(state)) {
            open_uris.push_back(snapshot->uri());
            if (snapshot->path_key()) open_paths.insert(*snapshot->path_key());
            if (snapshot->is_catalog()) continue;
            open_source_uris.insert(snapshot->uri());
            if (snapshot->path_key()) open_source_paths.insert(*snapshot->path_key());
            const std::shared_ptr<const std::vector<ExtractedCall>> calls = snapshot->calls(config);
            open_calls.insert(open_calls.end(), calls->begin(), calls->end());
        }
        index.emplace(state.index.read());
        return **index;
    };
    // The scanned calls outside the open documents, whose editor text counts instead.
    hooks.project_calls = [&](const std::vector<ScannedSource>& sources) {
        return with_calls_outside(std::move(open_calls), pool, sources, open_source_uris, open_source_paths);
    };
    // The catalogs that cannot be loaded, known once the loads are done and
    // before any list is published: each shows one Error in place of its
    // findings.
    // A listed file that is gone (deleted or moved away, and the watcher has
    // not said so yet) is no catalog that cannot be loaded: it leaves the
    // list, and the editor its findings, unless it is open there.
    std::map<PathKey, CatalogLoadError> unloadable;
    std::set<PathKey> gone;
    hooks.on_load_failures = [&](const std::vector<CatalogLoadFailure>& all_failures) {
        std::vector<CatalogLoadFailure> failures;
        for (const CatalogLoadFailure& failure : all_failures) {
            const std::filesystem::path& path = input.catalog_paths[failure.catalog];
            if (!open_paths.contains(PathKey(path)) && names_nothing(path)) {
                gone.insert(PathKey(path));
                continue;
            }
            unloadable.emplace(PathKey(path), failure.error);
            failures.push_back(failure);
        }
        log_load_failures(failures, *state.unloadable_catalogs.read(), input.catalog_paths);
        state.unloadable_catalogs.replace(unloadable);
    };
    const auto is_open = [&](const std::string& uri) {
        const std::optional<std::filesystem::path> path = uri_to_path(uri);
        return path && open_paths.count(PathKey(*path)) != 0;
    };
    // A document's list with the project findings stored for it, written out
    // (the output queue keeps one unsent list per document, so a client that
    // reads slowly holds up neither the rebuild nor memory); none for an
    // open document (its own lint publishes).
    const auto publish = [&](const std::string& uri, std::vector<Diagnostic> list) {
        const std::optional<std::filesystem::path> path = uri_to_path(uri);
        if (path && open_paths.count(PathKey(*path)) != 0) return;
        if (path) {
            if (auto failed = unloadable.find(PathKey(*path)); failed != unloadable.end()) {
                publish_document_diagnostics(server.client, uri, "", {unloadable_catalog_diagnostic(failed->second)},
                                             state.utf8_positions);
                return;
            }
            auto stored_project = state.project_findings.read();
            if (auto found = stored_project->find(PathKey(*path)); found != stored_project->end()) {
                list.insert(list.end(), found->second.begin(), found->second.end());
            }
        }
        // Catalog and project findings sit at column 0: no text needed.
        publish_document_diagnostics(server.client, uri, "",
                                     apply_diagnostics_config(std::move(list), config.diagnostics),
                                     state.utf8_positions);
    };
    // The project findings are kept by catalog file: an open catalog's own
    // lint shows them too, until the next rebuild replaces them.
    std::vector<std::string> project_uris;
    hooks.on_project = [&](std::vector<DocumentDiagnostics> documents) {
        std::map<PathKey, std::vector<Diagnostic>> project_by_path;
        for (DocumentDiagnostics& document : documents) {
            project_uris.push_back(document.uri);
            if (document.path) project_by_path[PathKey(*document.path)] = std::move(document.diagnostics);
        }
        state.project_findings.replace(std::move(project_by_path));
    };
    // Every listed catalog gets a publish (an empty one clears what the
    // client showed before), each as soon as its own rules and the project
    // rules are done rather than after every catalog's.
    hooks.wants_catalog = [&](std::size_t catalog, const std::string& uri) {
        return !is_open(uri) && !gone.contains(PathKey(input.catalog_paths[catalog]));
    };
    hooks.on_catalog = [&](std::size_t, const std::string& uri, std::vector<Diagnostic> list) {
        publish(uri, std::move(list));
    };
    analyse_project(pool, input, hooks);

    // A document with project findings that is not a listed catalog (a
    // template found through a catalog's references) gets its publish too.
    std::set<std::string> listed_uris;
    for (const std::filesystem::path& path : input.catalog_paths) {
        if (gone.contains(PathKey(path))) continue;
        if (std::optional<std::string> uri = path_to_uri(path)) listed_uris.insert(std::move(*uri));
    }
    for (const std::string& uri : project_uris) {
        if (!listed_uris.contains(uri)) publish(uri, {});
    }
    index.reset();
    if (!gone.empty()) {
        // Unless it is back by now (an event for it lists it again, and asks
        // for the rebuild that loads it).
        std::erase_if(*state.catalog_files.write(), [&](const std::filesystem::path& path) {
            return gone.contains(PathKey(path)) && names_nothing(path);
        });
    }
    std::set<std::string> documents = std::move(listed_uris);
    documents.insert(project_uris.begin(), project_uris.end());
    clear_dropped_documents(server, std::move(documents));

    // In each document's own lint queue, after any lint that started before
    // the swap.
    for (const std::string& uri : open_uris) schedule_lint(server, uri);

    // Answers, results or errors, are not looked at.
    if (state.inlay_hint_refresh) server.client.request("workspace/inlayHint/refresh", nlohmann::json());
    if (state.code_lens_refresh) server.client.request("workspace/codeLens/refresh", nlohmann::json());
}

}  // namespace

void rebuild_catalog_index(const Server& server) {
    rebuild_with(server, RebuildStart{std::make_shared<WorkPool>(), nullptr, nullptr});
}

void rebuild_catalog_index_task(const Server& server, RebuildReceiver receiver,
                                std::chrono::steady_clock::duration quiet_period) {
    while (receiver.changed()) {
        // The source scan and the catalog loads start at the first fire and
        // run during the quiet period; the fires after it start no other.
        RebuildStart start = start_ahead(server);
        // Every fire within the quiet period starts it again. A fire means
        // something changed, perhaps a catalog the loads have read already:
        // they are abandoned and the rebuild loads every catalog itself. (The
        // scan is kept, as before: a change of the extraction settings makes
        // the rebuild scan again.)
        while (true) {
            const RebuildWait wait = receiver.wait_for(quiet_period);
            if (wait == RebuildWait::Closed) {
                if (start.preload != nullptr) start.preload->abandon();
                return;
            }
            if (wait == RebuildWait::TimedOut) break;
            if (start.preload != nullptr) {
                start.preload->abandon();
                start.preload = nullptr;
            }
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
