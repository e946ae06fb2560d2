#pragma once
// workspace/didChangeWatchedFiles: the client reports catalog and
// configuration files changed on disk (after the start-up task registered the
// patterns). Configuration files reload the configuration from the workspace
// root; catalog files edit `catalog_files`; the rebuild does the rest.
#include <cstddef>

#include "concurrency/serial_queue.h"
#include "lsp/protocol.h"
#include "server/server.h"

namespace vorlane {

// Handles the events in order, each to its end (an event repeating the one
// before it for the same URI is skipped). Only paths in the workspace count
// (the root or below it; nothing without a root): editors serving several
// folders report the others' files as well. A configuration file
// ("babel.cfg", "pyproject.toml", "vorlane.toml" in any folder of the
// workspace) reloads the configuration from the workspace root's files and
// fires the rebuild trigger at once. A catalog that is created is listed
// (once) when the start-up walk would find it, a deleted one unlisted. Any
// other path deleted unlists the catalogs listed below it (a folder deleted
// or moved away is reported alone); a directory created lists the catalogs
// the start-up walk finds below it (none when the walk would not reach it:
// through a link, say). The list is edited once, after the last event, in
// time linear in the list and the events. One fire then covers the catalog
// and folder events, unless they only concerned open documents or changed
// no list. Returns the number of fires.
std::size_t handle_did_change_watched_files(const Server& server, const DidChangeWatchedFilesParams& params);

// The notification handler. Batches run one after another in arrival order
// through `order` (one queue for all batches, on the blocking pool), so a
// configuration load never holds up the dispatcher.
void on_did_change_watched_files(const Server& server, SerialQueue& order, const DidChangeWatchedFilesParams& params);

}  // namespace vorlane
