#include "server/handlers/lifecycle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "util/logging.h"
#include "util/uri.h"

namespace vorlane {

namespace {

using nlohmann::json;

// The workspace root a client announces. The workspace folders, when it
// sends any, decide alone: only the first one counts, and only when it is a
// file URI. A client without folders is served from its root: `rootUri`
// when it is a file URI, else `rootPath` when it is an absolute path (a
// relative one would be taken against the server's working directory, which
// the client does not know).
std::optional<std::filesystem::path> announced_root(const InitializeParams& params) {
    if (params.workspace_folders && !params.workspace_folders->empty()) {
        return uri_to_path(params.workspace_folders->front().uri);
    }
    if (params.root_uri) {
        if (auto root = uri_to_path(*params.root_uri)) return root;
    }
    // A NUL byte would cut the path short in every system call.
    if (params.root_path && params.root_path->find('\0') == std::string::npos) {
        std::filesystem::path root(*params.root_path);
        if (root.is_absolute()) return root;
    }
    return std::nullopt;
}

}  // namespace

json completion_options() { return json{{"triggerCharacters", json::array({"\"", "'"})}}; }

json initialize_result(bool utf8_positions) {
    json capabilities{
        {"positionEncoding", utf8_positions ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", true}}},
        {"hoverProvider", true},
        {"completionProvider", completion_options()},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"workspaceSymbolProvider", true},
        {"codeActionProvider", true},
        {"codeLensProvider", {{"resolveProvider", true}}},
        {"renameProvider", {{"prepareProvider", true}}},
        {"documentLinkProvider", {{"resolveProvider", false}}},
        {"executeCommandProvider",
         {{"commands", json::array({"vorlane.extract", "vorlane.update", "vorlane.compile"})}}},
        {"inlayHintProvider", json::object()},
    };
    return json{{"capabilities", std::move(capabilities)},
                {"serverInfo", {{"name", "vorlane"}, {"version", VORLANE_VERSION}}}};
}

json handle_initialize(const Server& server, const InitializeParams& params) {
    ServerState& state = *server.state;
    state.utf8_positions = params.position_encodings &&
                           std::find(params.position_encodings->begin(), params.position_encodings->end(), "utf-8") !=
                               params.position_encodings->end();
    state.watched_files_registration = params.watched_files_dynamic_registration.value_or(false);
    state.inlay_hint_refresh = params.inlay_hint_refresh_support.value_or(false);
    state.code_lens_refresh = params.code_lens_refresh_support.value_or(false);

    if (std::optional<std::filesystem::path> root = announced_root(params)) {
        // Everything below the root would be looked for in vain, and each
        // call reported unknown without a hint why.
        std::error_code error;
        if (std::filesystem::is_directory(*root, error)) {
            state.workspace_root.set(*root);
        } else {
            state.unusable_root.set(*root);
        }
    }
    return initialize_result(state.utf8_positions);
}

void handle_initialized(const Server& server, const LifecycleTasks& tasks) {
    log_event(LogLevel::Info, kServerLogTarget, "vorlane initialized");
    auto [sender, receiver] = make_rebuild_channel();
    set_rebuild_trigger(*server.state, std::move(sender));
    if (tasks.rebuild_catalog_index_task) {
        auto shared_receiver = std::make_shared<RebuildReceiver>(std::move(receiver));
        const bool started = server.tasks->start_loop([server, task = tasks.rebuild_catalog_index_task,
                                                       shared_receiver] { task(server, std::move(*shared_receiver)); });
        if (!started) log_event(LogLevel::Error, kServerLogTarget, "the catalog index rebuild could not start");
    }
    if (tasks.initialized_task) {
        // Loads files, scans the workspace and waits for the editor's answer.
        server.tasks->spawn_blocking([server, task = tasks.initialized_task] { task(server); });
    }
}

}  // namespace vorlane
