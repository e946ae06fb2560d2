#pragma once
// The state one server run shares between every handler and background task,
// and the rebuild trigger's two operations.
//
// Locks, when more than one is held, are taken in this order and released in
// reverse: the document's mutex (from `document_locks`), `config`,
// `catalog_files`, `index`. An entry of `open_documents` or `document_locks`
// is held only inside one map call, never across a wait: a document's mutex is
// copied out of `document_locks` before it is waited for.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "concurrency/concurrent_map.h"
#include "concurrency/fifo_mutex.h"
#include "concurrency/rebuild_trigger.h"
#include "concurrency/rw_lock.h"
#include "concurrency/write_once.h"
#include "config/config.h"
#include "server/open_document.h"

namespace vorlane {

class FileWatcher;

struct ServerState {
    // Document URI -> the editor's text and version, from didOpen to didClose.
    ConcurrentMap<std::string, OpenDocument> open_documents;
    // Document URI -> the document's FIFO mutex, inserted on first use by the
    // document notifications and removed by didClose.
    ConcurrentMap<std::string, std::shared_ptr<FifoMutex>> document_locks;
    // Set by initialize from the first workspace folder when it is a file URI.
    WriteOnce<std::filesystem::path> workspace_root;
    RwLock<Config> config{Config{}};
    // The ".po" and ".pot" files the index is built from.
    RwLock<std::vector<std::filesystem::path>> catalog_files;
    // Replaced whole by the rebuild only.
    RwLock<CatalogIndex> index{CatalogIndex::build({})};
    // Set by initialized; fires before that are lost.
    WriteOnce<RebuildSender> rebuild_trigger;
    // Keeps the own catalog watcher alive; set at most once.
    WriteOnce<std::shared_ptr<FileWatcher>> catalog_watcher;

    // What the client can do. Written by initialize before any other message
    // is dispatched and never changed afterwards, so read without locking.
    bool utf8_positions = false;
    bool watched_files_registration = false;
    bool inlay_hint_refresh = false;
    bool code_lens_refresh = false;
};

// The document's FIFO mutex, created on first use. Take a ticket
// (`->enqueue()`) in the handler, in arrival order, and wait for it where the
// work is done.
std::shared_ptr<FifoMutex> document_lock(ServerState& state, const std::string& uri);

// Stores the sender if no trigger is set yet; otherwise the sender is dropped,
// which closes its channel (its receiver's next wait fails at once).
void set_rebuild_trigger(ServerState& state, RebuildSender sender);

// Asks for a rebuild. Does nothing before initialized has stored the trigger,
// or when the rebuild task has ended. Never waits, never fails.
void fire_rebuild_trigger(const ServerState& state);

}  // namespace vorlane
