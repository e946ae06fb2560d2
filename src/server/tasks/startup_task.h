#pragma once
// The start-up task `initialized` starts: loads the configuration, arranges
// for catalog changes on disk to be reported (the client's watched files, or
// the own catalog watcher), lists the workspace's catalogs and asks for the
// first rebuild.
#include <nlohmann/json_fwd.hpp>

#include "server/server.h"

namespace vorlane {

// The one registration of client/registerCapability, under the id
// "vorlane-catalog-watcher": catalogs and configuration files, and every
// path of the workspace for creation and deletion (folders among them).
nlohmann::json watched_files_registration_params();

// Runs once per `initialized`, on a worker thread. Without a workspace root
// it only lets source documents publish against the empty index, as it does
// when the scan fails: no rebuild will come to fill it.
void initialized_task(const Server& server);

}  // namespace vorlane
