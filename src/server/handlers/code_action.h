#pragma once
// textDocument/codeAction: the catalog fixes and pybabel commands of a catalog
// document, and "Extract messages" in babel.cfg and pyproject.toml.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "lsp/lsp_types.h"
#include "server/server.h"

namespace vorlane {

struct CodeActionParams {
    std::string uri;
    Range range;
    // The code of each context diagnostic; none when it has no text code.
    std::vector<std::optional<std::string>> diagnostic_codes;
};

void from_json(const nlohmann::json& j, CodeActionParams& params);

// The CodeAction array, or null when no action applies.
nlohmann::json handle_code_action(const Server& server, const CodeActionParams& params);

}  // namespace vorlane
