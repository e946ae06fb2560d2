#pragma once
// The method table of the language server.
#include "lsp/router.h"
#include "server/server.h"

namespace vorlane {

// Registers every method the server implements, in the order of the
// protocol table: the lifecycle first, then document synchronisation and
// the editor features.
void register_server_handlers(lsp::Router& router, const Server& server);

}  // namespace vorlane
