#include "server/method_table.h"

#include <nlohmann/json.hpp>

#include "lsp/typed_handlers.h"
#include "server/handlers/document_sync.h"
#include "server/handlers/lifecycle.h"
#include "server/handlers/watched_files.h"
#include "server/tasks/rebuild_task.h"
#include "server/tasks/startup_task.h"

namespace vorlane {

namespace {

using nlohmann::json;

LifecycleTasks background_tasks() {
    LifecycleTasks tasks;
    tasks.rebuild_catalog_index_task = [](Server server, RebuildReceiver receiver) {
        rebuild_catalog_index_task(server, std::move(receiver));
    };
    tasks.initialized_task = [](Server server) { initialized_task(server); };
    return tasks;
}

}  // namespace

void register_methods(lsp::Router& router, const Server& s) {
    using lsp::on_typed_notification;
    using lsp::on_typed_request;
    using lsp::RequestContext;

    // clang-format off
    // Lifecycle
    on_typed_request<InitializeParams>(router, "initialize", [s](const InitializeParams& p, const RequestContext&) { return lsp::HandlerResult::ok(handle_initialize(s, p)); });
    router.on_notification("initialized", [s, tasks = background_tasks()](const json&) { handle_initialized(s, tasks); });
    router.on_request("shutdown", [](const json&, json& result, const RequestContext&) { result = nullptr; return std::optional<lsp::ResponseError>(); });

    // Document synchronisation
    on_typed_notification<DidOpenParams>(router, "textDocument/didOpen", [s](const DidOpenParams& p) { on_did_open(s, p); });
    on_typed_notification<DidChangeParams>(router, "textDocument/didChange", [s](const DidChangeParams& p) { on_did_change(s, p); });
    on_typed_notification<DidSaveParams>(router, "textDocument/didSave", [s](const DidSaveParams& p) { on_did_save(s, p); });
    on_typed_notification<DidCloseParams>(router, "textDocument/didClose", [s](const DidCloseParams& p) { on_did_close(s, p); });

    // Editor features at the cursor

    // Navigation, rename, links and symbols

    // Catalog maintenance: code actions and commands

    // Workspace
    on_typed_notification<DidChangeWatchedFilesParams>(router, "workspace/didChangeWatchedFiles", [s, order = FifoMutex::create()](const DidChangeWatchedFilesParams& p) { on_did_change_watched_files(s, order, p); });
    // clang-format on
}

}  // namespace vorlane
