#pragma once
// The state one server run shares between every handler and background task,
// and the rebuild trigger's two operations.
//
// Locks, when more than one is held, are taken in this order and released in
// reverse: an `open_documents` entry, `config`, `catalog_files`, `index`,
// `project_findings`, `unloadable_catalogs`. An entry of `open_documents` is
// held only inside one map call, never across a wait. A document snapshot's
// own lock (taken while its calls are extracted, DocumentSnapshot::calls)
// comes after `config`. A document's order comes from its lint queue
// (OpenDocument::lints), not from a lock. A pybabel turn, held for a whole
// run, comes before all of them.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/loader.h"
#include "concurrency/concurrent_map.h"
#include "concurrency/rebuild_trigger.h"
#include "concurrency/rw_lock.h"
#include "concurrency/write_once.h"
#include "config/config.h"
#include "config/config_problem.h"
#include "features/diagnostics/diagnostic.h"
#include "server/catalog_places.h"
#include "server/open_document.h"
#include "server/pybabel_turns.h"
#include "util/path_key.h"

namespace vorlane {

class FileWatcher;

struct ServerState {
    // Document URI -> the editor's current snapshot and version, from didOpen
    // to didClose.
    ConcurrentMap<std::string, OpenDocument> open_documents;
    // The next OpenDocument::generation.
    std::atomic<std::uint64_t> next_generation{1};
    // Set by initialize from the root the client announces (see
    // handle_initialize) when it names a directory.
    WriteOnce<std::filesystem::path> workspace_root;
    // Set by initialize instead when the announced root names nothing or no
    // directory: the start-up then tells the user why nothing is loaded.
    WriteOnce<std::filesystem::path> unusable_root;
    RwLock<Config> config{Config{}};
    // The configuration problems the user was last shown, so that a reload
    // with the same problems does not show them again. Taken alone, never
    // with another lock.
    RwLock<std::vector<ConfigProblem>> shown_config_problems;
    // The ".po" and ".pot" files the index is built from.
    RwLock<std::vector<std::filesystem::path>> catalog_files;
    // Replaced whole by the rebuild only.
    RwLock<CatalogIndex> index{CatalogIndex::build({})};
    // False until `index` holds the workspace's catalogs (the first rebuild
    // swapped it in) or the start-up found that no rebuild will fill it (no
    // workspace root, or the scan failed). Until then a source document's lint
    // publishes nothing: against the empty index every call reads as unknown.
    // Set before the open documents are read for linting again (see
    // document_lint.h), never cleared.
    std::atomic<bool> catalogs_indexed{false};
    // The project rules' findings of the last rebuild by catalog file, before
    // the configured filter: an open catalog's own lint adds them to its
    // catalog rules. Replaced whole by the rebuild only.
    RwLock<std::map<PathKey, std::vector<Diagnostic>>> project_findings;
    // The listed catalogs the last rebuild could not load, by file, and why:
    // the fault of the text the editor showed then (an open catalog's editor
    // text, else the file), while the index holds the file's entries when the
    // file loads. Replaced whole by the rebuild only.
    RwLock<std::map<PathKey, CatalogLoadError>> unloadable_catalogs;
    // The documents whose lists the rebuild publishes, by URI: the listed
    // catalogs (the open ones too, whose lists their own lint publishes
    // meanwhile) and the files with project findings. A document that drops
    // out (a catalog deleted or renamed on disk) gets one empty list from the
    // next rebuild, so the editor does not keep its last findings. Only the
    // rebuild uses it, taken alone.
    RwLock<std::set<std::string>> rebuild_documents;
    // Set by initialized; fires before that are lost.
    WriteOnce<RebuildSender> rebuild_trigger;
    // Keeps the own catalog watcher alive; set at most once.
    WriteOnce<std::shared_ptr<FileWatcher>> catalog_watcher;
    // The directories that held catalogs this session, which the own watcher
    // follows after they are gone. Taken alone.
    RwLock<CatalogPlaces> catalog_places{CatalogPlaces{}};

    // pybabel commands run one at a time, in the order they came.
    PybabelTurns pybabel_turns;

    // What the client can do. Written by initialize before any other message
    // is dispatched and never changed afterwards, so read without locking.
    bool utf8_positions = false;
    bool watched_files_registration = false;
    bool inlay_hint_refresh = false;
    bool code_lens_refresh = false;
};

// Stores the sender if no trigger is set yet; otherwise the sender is dropped,
// which closes its channel (its receiver's next wait fails at once).
void set_rebuild_trigger(ServerState& state, RebuildSender sender);

// Asks for a rebuild. Does nothing before initialized has stored the trigger,
// or when the rebuild task has ended. Never waits, never fails.
void fire_rebuild_trigger(const ServerState& state);

}  // namespace vorlane
