#include "server/handlers/execute_command.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <exception>

#include "config/project_root.h"
#include "extract/pybabel_keywords.h"
#include "util/control_escape.h"
#include "util/logging.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

using nlohmann::json;
using PybabelOutcome = Result<PybabelSuccess, PybabelError>;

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

constexpr int kErrorMessage = 1;
constexpr int kWarningMessage = 2;

void show_message(const Server& server, int type, std::string_view message) {
    server.client.notify("window/showMessage", json{{"type", type}, {"message", message}});
}

// A path as the user reads it: below the workspace root, relative to it; its
// control characters escaped.
std::string shown_path(const std::filesystem::path& path, const std::filesystem::path& root) {
    const std::filesystem::path relative = path.lexically_relative(root);
    const bool below = !relative.empty() && *relative.begin() != "..";
    return escape_control_chars((below ? relative : path).native());
}

// The catalogs a compile left out because pybabel counts their header as fuzzy.
std::string fuzzy_catalogs_message(const std::vector<std::filesystem::path>& catalogs,
                                   const std::filesystem::path& root) {
    std::vector<std::string> shown;
    shown.reserve(catalogs.size());
    for (const std::filesystem::path& catalog : catalogs) shown.push_back(shown_path(catalog, root));
    if (shown.size() == 1) {
        return fmt::format("pybabel did not compile {}: its header is marked fuzzy (or missing)", shown.front());
    }
    return fmt::format("pybabel did not compile {} catalogs whose header is marked fuzzy (or missing): {}",
                       shown.size(), fmt::join(shown, ", "));
}

// Each MO file as the user reads it, with why it is named.
std::string listed(const std::vector<PybabelMoFileNote>& mo_files, const std::filesystem::path& root) {
    std::vector<std::string> shown;
    shown.reserve(mo_files.size());
    for (const PybabelMoFileNote& mo : mo_files) {
        shown.push_back(fmt::format("{} ({})", shown_path(mo.path, root), escape_control_chars(mo.reason)));
    }
    return fmt::format("{}", fmt::join(shown, ", "));
}

// The MO files of which no copy could be kept, said before the compile starts.
std::string uncopied_message(const std::vector<PybabelMoFileNote>& mo_files, const std::filesystem::path& root) {
    return fmt::format("No copy could be kept of {}; should pybabel not finish, {} may be left cut off",
                       listed(mo_files, root), mo_files.size() == 1 ? "it" : "they");
}

// The MO files a compile that did not finish may have left cut off.
std::string left_cut_off_message(const std::vector<PybabelMoFileNote>& mo_files, const std::filesystem::path& root) {
    return fmt::format("pybabel did not finish; {} may be cut off: {}; compile again",
                       mo_files.size() == 1 ? "this .mo file" : "these .mo files", listed(mo_files, root));
}

void log_mo_files(std::string_view message, const std::vector<PybabelMoFileNote>& mo_files) {
    for (const PybabelMoFileNote& mo : mo_files) {
        log_event(LogLevel::Warn, kServerLogTarget, message,
                  {{"path", to_valid_utf8(mo.path.native())}, {"reason", mo.reason}});
    }
}

// Runs one command in its turn. The request is built only now, so a command
// that waited runs with the configuration as it is when its turn comes.
// Returns once any message to the user has been sent. A command given up
// while it waited for the lock (its request was cancelled, or the connection
// ended) starts nothing and says nothing; so does one stopped because the
// process ends (PybabelTurns::stop_all).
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
    hooks.interrupt = &server.state->pybabel_turns.interrupt();
    hooks.unlocked = [](const std::filesystem::path& directory, std::string_view reason) {
        log_event(LogLevel::Warn, kServerLogTarget,
                  "cannot lock the locale directory; running pybabel without the lock",
                  {{"path", to_valid_utf8(directory.native())}, {"error", std::string(reason)}});
    };
    // Logged and shown as they happen: a run stopped because the process
    // ends returns only to an ending process.
    hooks.uncopied = [&server, &root](const std::vector<PybabelMoFileNote>& mo_files) {
        log_mo_files("no copy could be kept of an MO file pybabel may empty", mo_files);
        show_message(server, kWarningMessage, uncopied_message(mo_files, root));
    };
    hooks.left_cut_off = [&server, &root](const std::vector<PybabelMoFileNote>& mo_files) {
        log_mo_files("pybabel did not finish; an MO file may be cut off", mo_files);
        show_message(server, kWarningMessage, left_cut_off_message(mo_files, root));
    };
    PybabelOutcome outcome = run_pybabel_here(command, request, hooks);
    if (outcome) {
        if (!outcome->fuzzy_catalogs.empty()) {
            show_message(server, kWarningMessage, fuzzy_catalogs_message(outcome->fuzzy_catalogs, root));
        }
        fire_rebuild_trigger(*server.state);
    } else if (std::holds_alternative<PybabelNotFound>(outcome.error())) {
        show_message(server, kErrorMessage, kPybabelNotFoundMessage);
    } else if (const auto* failed = std::get_if<PybabelFailed>(&outcome.error())) {
        // The tool's own text, lines and all; nothing an editor would obey.
        show_message(server, kErrorMessage, escape_control_chars(failed->message, Kept::TabsAndLineFeeds));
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
