#pragma once
// workspace/executeCommand: "vorlane.extract", "vorlane.update" and
// "vorlane.compile" run pybabel on the workspace; a failure is shown to the
// user, a success rebuilds the catalog index.
#include <optional>
#include <string>
#include <string_view>

#include "config/pybabel.h"
#include "lsp/jsonrpc_types.h"
#include "lsp/protocol.h"
#include "lsp/router.h"
#include "server/server.h"
#include "util/result.h"

namespace vorlane {

// The pybabel command of an editor command name; none for any other name.
std::optional<PybabelCommand> pybabel_command_named(std::string_view name);

// The locale argument: the first argument when it is a JSON string.
std::optional<std::string> locale_argument(const nlohmann::json& arguments);

// Runs the command and answers null, or MethodNotFound for an unknown name.
// Runs take turns (ServerState::pybabel_turns): a command first waits for the
// runs asked for before it, and gives up its place, running nothing, when the
// client cancels it meanwhile. Blocks until the run has ended and any message
// to the user has been sent: register it on the blocking pool.
Result<nlohmann::json, lsp::ResponseError> handle_execute_command(const Server& server,
                                                                  const ExecuteCommandParams& params,
                                                                  const lsp::RequestContext& context);

}  // namespace vorlane
