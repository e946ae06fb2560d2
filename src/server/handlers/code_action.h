#pragma once
// textDocument/codeAction: the catalog fixes and pybabel commands of a catalog
// document, and "Extract messages" in babel.cfg and pyproject.toml.
#include "lsp/protocol.h"
#include "server/server.h"

namespace vorlane {

// The CodeAction array, or null when no action applies.
nlohmann::json handle_code_action(const Server& server, const CodeActionParams& params);

}  // namespace vorlane
