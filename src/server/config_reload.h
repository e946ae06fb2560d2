#pragma once
// The configuration read again while the server runs, whichever watcher saw
// one of its files change (the client's watched files or the own watcher).
#include "server/server.h"

namespace vorlane {

// Loads the configuration from the workspace root's own files, puts it in
// place, shows its problems (unless they are the ones shown last) and fires
// the rebuild trigger, which checks everything again under it. False, with
// nothing changed and nothing fired, without a workspace root or when the
// load fails. Blocks for the load: call it off the dispatcher.
bool reload_config(const Server& server);

}  // namespace vorlane
