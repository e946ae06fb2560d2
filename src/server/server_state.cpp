#include "server/server_state.h"

namespace vorlane {

std::shared_ptr<FifoMutex> document_lock(ServerState& state, const std::string& uri) {
    return state.document_locks.get_or_insert_with(uri, [] { return FifoMutex::create(); });
}

void set_rebuild_trigger(ServerState& state, RebuildSender sender) { state.rebuild_trigger.set(std::move(sender)); }

void fire_rebuild_trigger(const ServerState& state) {
    if (const RebuildSender* sender = state.rebuild_trigger.get()) sender->send();
}

}  // namespace vorlane
