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
#include "lsp/responder.h"
#include "server/server.h"

namespace vorlane {

// The pybabel command of an editor command name; none for any other name.
std::optional<PybabelCommand> pybabel_command_named(std::string_view name);

// The locale argument: the first argument when it is a JSON string.
std::optional<std::string> locale_argument(const nlohmann::json& arguments);

// Answers null once the command has run, or MethodNotFound at once for an
// unknown name. Runs take turns (ServerState::pybabel_turns): a command is
// queued behind the runs asked for before it and gives up its place, running
// nothing, when the client cancels it meanwhile. The handler itself returns
// at once; the run, and then the answer, come in the command's turn, after
// any message to the user has been sent.
void handle_execute_command(const Server& server, const ExecuteCommandParams& params, lsp::Responder responder);

}  // namespace vorlane
