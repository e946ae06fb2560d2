#pragma once
// Request parameters of the features at the cursor: a document and a place in
// it, or a document and a range, as the client sends them.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "lsp/lsp_types.h"
#include "server/server_state.h"

namespace vorlane {

// textDocument/hover and textDocument/completion.
struct CursorParams {
    std::string uri;
    Position position;
};

// textDocument/inlayHint.
struct DocumentRangeParams {
    std::string uri;
    Range range;
};

// textDocument/codeLens.
struct DocumentParams {
    std::string uri;
};

void from_json(const nlohmann::json& j, CursorParams& params);
void from_json(const nlohmann::json& j, DocumentRangeParams& params);
void from_json(const nlohmann::json& j, DocumentParams& params);

}  // namespace vorlane
