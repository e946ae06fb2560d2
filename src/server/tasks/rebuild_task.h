#pragma once
// The catalog index rebuild: the one long-lived task that turns fires of the
// rebuild trigger into a fresh index and fresh diagnostics. Fires are folded
// until 300 ms pass without another; then every listed catalog is loaded
// (open catalogs from the editor's text), the index is swapped, every listed
// catalog and every open source document is checked and published again, and
// the client is asked to refresh inlay hints and code lenses when it can.
#include <chrono>

#include "concurrency/rebuild_trigger.h"
#include "server/server.h"

namespace vorlane {

inline constexpr std::chrono::milliseconds kRebuildQuietPeriod{300};

// Runs until the channel closes (which happens only when `initialized` came
// twice and this task's sender was not stored).
void rebuild_catalog_index_task(const Server& server, RebuildReceiver receiver,
                                std::chrono::steady_clock::duration quiet_period = kRebuildQuietPeriod);

// One rebuild, at once.
void rebuild_catalog_index(const Server& server);

}  // namespace vorlane
