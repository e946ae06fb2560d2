#pragma once
// textDocument/prepareRename and textDocument/rename of a message id, from a
// call's msgid argument or a catalog's msgid line.
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "lsp/router.h"
#include "server/handlers/navigation.h"
#include "server/server.h"
#include "util/result.h"

namespace vorlane {

struct RenameParams {
    std::string uri;
    Position position;
    std::string new_name;
};

void from_json(const nlohmann::json& j, RenameParams& params);

// The range of the msgid under the cursor, or null.
nlohmann::json handle_prepare_rename(const Server& server, const DocumentPositionParams& params);

// A WorkspaceEdit ({"changes": ...}), null when nothing is under the cursor,
// or an InvalidParams error carrying the refusal.
Result<nlohmann::json, lsp::ResponseError> handle_rename(const Server& server, const RenameParams& params);

}  // namespace vorlane
