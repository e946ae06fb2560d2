#include "server/handlers/execute_command.h"

#include <exception>

#include "config/project_root.h"
#include "extract/pybabel_keywords.h"
#include "util/logging.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

using nlohmann::json;
using PybabelOutcome = Result<std::monostate, PybabelError>;

// The run has its turn on the blocking pool (server/pybabel_turns.h), so the
// child (and a CLI run's lock) is waited for right here. A run that throws
// counts as a failed task.
PybabelOutcome run_pybabel_here(PybabelCommand command, const PybabelRequest& request, const PybabelHooks& hooks) {
    try {
        return run_pybabel(command, request, hooks);
    } catch (const std::exception&) {
        return PybabelOutcome::err(PybabelFailed{"task failed", -1});
    }
}

void show_error(const Server& server, std::string_view message) {
    server.client.notify("window/showMessage", json{{"type", 1}, {"message", message}});
}

// Runs one command in its turn. The request is built only now, so a command
// that waited runs with the configuration as it is when its turn comes.
// Returns once any message to the user has been sent. A command given up
// while it waited for the lock (its request was cancelled, or the connection
// ended) starts nothing and says nothing.
void run_command(const Server& server, PybabelCommand command, const std::filesystem::path& root,
                 std::optional<std::string> locale, const lsp::Responder& responder) {
    PybabelRequest request;
    request.root = root;
    request.locale = std::move(locale);
    Config config;
    {
        auto guard = server.state->config.read();
        config = *guard;
    }
    request.locale_dirs = resolve_locale_dirs(request.root, config);
    request.pybabel_path = config.pybabel_path;
    request.domains = config.domains;
    request.keywords = pybabel_extract_keywords(config.extra_keywords);

    PybabelHooks hooks;
    hooks.stop = [responder] { return responder.cancelled(); };
    hooks.unlocked = [](const std::filesystem::path& directory, std::string_view reason) {
        log_event(LogLevel::Warn, kServerLogTarget,
                  "cannot lock the locale directory; running pybabel without the lock",
                  {{"path", to_valid_utf8(directory.native())}, {"error", std::string(reason)}});
    };
    PybabelOutcome outcome = run_pybabel_here(command, request, hooks);
    if (outcome) {
        fire_rebuild_trigger(*server.state);
    } else if (std::holds_alternative<PybabelNotFound>(outcome.error())) {
        show_error(server, kPybabelNotFoundMessage);
    } else if (const auto* failed = std::get_if<PybabelFailed>(&outcome.error())) {
        show_error(server, failed->message);
    }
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

void handle_execute_command(const Server& server, const ExecuteCommandParams& params, lsp::Responder responder) {
    std::optional<PybabelCommand> command = pybabel_command_named(params.command);
    if (!command) {
        responder.reply_error(
            lsp::ResponseError{lsp::error_code::kMethodNotFound, "unknown command: " + params.command});
        return;
    }
    const std::filesystem::path* root = server.state->workspace_root.get();
    if (root == nullptr) {
        responder.reply(nullptr);
        return;
    }
    // While it waits for its turn the command holds no in-flight slot. One
    // cancelled while it waited (by the client, or by the end of the
    // connection) has been answered already: it runs nothing.
    responder.wait_in_line();
    server.state->pybabel_turns.take_turn(
        server.tasks, [responder] { return responder.cancelled(); },
        [server, command = *command, root = *root, locale = locale_argument(params.arguments), responder] {
            run_command(server, command, root, locale, responder);
            responder.reply(nullptr);
        });
}

}  // namespace vorlane
