#include "server/handlers/lifecycle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

#include "util/logging.h"
#include "util/uri.h"

namespace vorlane {

namespace {

using nlohmann::json;

// The member at the end of `path`, or nullptr when an object or member on
// the way is missing or null. A member that is there but no object is a
// decoding error.
const json* find_path(const json& root, std::initializer_list<const char*> path) {
    const json* node = &root;
    for (const char* name : path) {
        if (node->is_null()) return nullptr;
        if (!node->is_object()) {
            throw json::type_error::create(302, std::string("expected an object before \"") + name + "\"", node);
        }
        auto it = node->find(name);
        if (it == node->end() || it->is_null()) return nullptr;
        node = &*it;
    }
    return node;
}

std::optional<bool> read_bool(const json& root, std::initializer_list<const char*> path) {
    const json* value = find_path(root, path);
    if (value == nullptr) return std::nullopt;
    return value->get<bool>();
}

}  // namespace

void from_json(const json& j, InitializeParams& params) {
    if (!j.is_object()) throw json::type_error::create(302, "InitializeParams must be an object", &j);
    const json& capabilities = j.at("capabilities");
    if (!capabilities.is_object()) throw json::type_error::create(302, "capabilities must be an object", &capabilities);

    params = InitializeParams{};
    if (const json* encodings = find_path(capabilities, {"general", "positionEncodings"})) {
        params.position_encodings = encodings->get<std::vector<std::string>>();
    }
    params.watched_files_dynamic_registration =
        read_bool(capabilities, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"});
    params.inlay_hint_refresh_support = read_bool(capabilities, {"workspace", "inlayHint", "refreshSupport"});
    params.code_lens_refresh_support = read_bool(capabilities, {"workspace", "codeLens", "refreshSupport"});

    if (auto folders = j.find("workspaceFolders"); folders != j.end() && !folders->is_null()) {
        std::vector<WorkspaceFolder> decoded;
        for (const json& folder : folders->get_ref<const json::array_t&>()) {
            WorkspaceFolder item;
            item.uri = folder.at("uri").get<std::string>();
            if (auto name = folder.find("name"); name != folder.end()) item.name = name->get<std::string>();
            decoded.push_back(std::move(item));
        }
        params.workspace_folders = std::move(decoded);
    }
}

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

    // Only the first folder counts, and only when it is a file URI.
    if (params.workspace_folders && !params.workspace_folders->empty()) {
        if (auto root = uri_to_path(params.workspace_folders->front().uri)) state.workspace_root.set(*root);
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
