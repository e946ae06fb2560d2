#pragma once
// textDocument/completion: the catalog messages that match what is typed in
// the msgid string under the cursor.
#include <nlohmann/json_fwd.hpp>

#include "server/handlers/cursor_params.h"
#include "server/server.h"

namespace vorlane {

// An array of CompletionItem (empty when nothing is proposed), or null when
// the document is not open.
nlohmann::json handle_completion(const Server& server, const CursorParams& params);

}  // namespace vorlane
