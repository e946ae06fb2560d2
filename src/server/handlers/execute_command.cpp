#include "server/handlers/execute_command.h"

#include <exception>

#include "config/project_root.h"

namespace vorlane {

namespace {

using nlohmann::json;
using PybabelOutcome = Result<std::monostate, PybabelError>;

// The handler runs on the blocking pool (see the method table), so the child
// is waited for right here. A run that throws counts as a failed task.
PybabelOutcome run_pybabel_here(PybabelCommand command, const PybabelRequest& request) {
    try {
        return run_pybabel(command, request);
    } catch (const std::exception&) {
        return PybabelOutcome::err(PybabelFailed{"task failed", -1});
    }
}

void show_error(const Server& server, std::string_view message) {
    server.client.notify("window/showMessage", json{{"type", 1}, {"message", message}});
}

}  // namespace

std::optional<PybabelCommand> pybabel_command_named(std::string_view name) {
    if (name == "vorlane.extract") return PybabelCommand::Extract;
    if (name == "vorlane.update") return PybabelCommand::Update;
    if (name == "vorlane.compile") return PybabelCommand::Compile;
    return std::nullopt;
}

std::optional<std::string> locale_argument(const json& arguments) {
    if (!arguments.is_array() || arguments.empty() || !arguments.front().is_string()) return std::nullopt;
    return arguments.front().get<std::string>();
}

Result<json, lsp::ResponseError> handle_execute_command(const Server& server, const ExecuteCommandParams& params,
                                                        const lsp::RequestContext& context) {
    using R = Result<json, lsp::ResponseError>;
    std::optional<PybabelCommand> command = pybabel_command_named(params.command);
    if (!command) {
        return R::err(lsp::ResponseError{lsp::error_code::kMethodNotFound, "unknown command: " + params.command});
    }
    const std::filesystem::path* root = server.state->workspace_root.get();
    if (root == nullptr) return R::ok(nullptr);

    // The request is built once the turn has come, so a command that waited
    // runs with the configuration as it is then. A command the client
    // cancelled while it waited has been answered already: it runs nothing.
    std::optional<PybabelTurns::Turn> turn =
        server.state->pybabel_turns.wait_for_turn([&context] { return context.cancelled(); });
    if (!turn) return R::ok(nullptr);

    PybabelRequest request;
    request.root = *root;
    request.locale = locale_argument(params.arguments);
    Config config;
    {
        auto guard = server.state->config.read();
        config = *guard;
    }
    request.locale_dirs = resolve_locale_dirs(request.root, config);
    request.pybabel_path = config.pybabel_path;
    request.domains = config.domains;

    PybabelOutcome outcome = run_pybabel_here(*command, request);
    if (outcome) {
        fire_rebuild_trigger(*server.state);
    } else if (std::holds_alternative<PybabelNotFound>(outcome.error())) {
        show_error(server, kPybabelNotFoundMessage);
    } else {
        show_error(server, std::get<PybabelFailed>(outcome.error()).message);
    }
    return R::ok(nullptr);
}

}  // namespace vorlane
