/*
 * Stores the rebuild sender once and fires it; firing before any sender is stored does nothing.
 */
#include "server/server_state.h"

namespace vorlane {

void set_rebuild_trigger(ServerState& state, RebuildSender sender) { state.rebuild_trigger.set(std::move(sender)); }

void fire_rebuild_trigger(const ServerState& state) {
    if (const RebuildSender* sender = state.rebuild_trigger.get()) sender->send();
}

}  // namespace vorlane
