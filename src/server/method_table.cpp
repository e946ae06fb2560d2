/*
 * Binds each protocol method name to its handler through MethodBinder, which decodes the params by
 * the handler's signature. Requests run on the CPU pool unless bound with WorkKind::Blocking.
 * `initialized` carries the background tasks as closures built once at registration.
 * `didChangeWatchedFiles` captures one SerialQueue made here on the blocking pool and shared
 * through a shared_ptr, so every batch lands in that single queue in arrival order.
 */
#include "server/method_table.h"

#include <nlohmann/json.hpp>

#include "concurrency/serial_queue.h"
#include "lsp/typed_handlers.h"
#include "server/handlers/code_action.h"
#include "server/handlers/code_lens.h"
#include "server/handlers/completion.h"
#include "server/handlers/document_link.h"
#include "server/handlers/document_sync.h"
#include "server/handlers/execute_command.h"
#include "server/handlers/hover.h"
#include "server/handlers/inlay_hint.h"
#include "server/handlers/lifecycle.h"
#include "server/handlers/navigation.h"
#include "server/handlers/rename.h"
#include "server/handlers/symbols.h"
#include "server/handlers/watched_files.h"
#include "server/tasks/rebuild_task.h"
#include "server/tasks/startup_task.h"

namespace vorlane {

namespace {

// Wraps the rebuild and post-initialize tasks in lambdas that take Server by value. The lifecycle
// handler can then start them without naming the task headers itself.
LifecycleTasks background_tasks() {
    LifecycleTasks tasks;
    tasks.rebuild_catalog_index_task = [](Server server, RebuildReceiver receiver) {
        rebuild_catalog_index_task(server, std::move(receiver));
    };
    tasks.initialized_task = [](Server server) { initialized_task(server); };
    return tasks;
}

}  // namespace

void register_methods(lsp::Router& router, const Server& server) {
    using lsp::RequestContext;
    lsp::MethodBinder bind(router, server);

    // Lifecycle
    bind("initialize", handle_initialize);
    // `tasks` is built once, when the method is bound, and every `initialized` notification reuses
    // that same set.
    bind("initialized",
         [tasks = background_tasks()](const Server& s, const NoParams&) { handle_initialized(s, tasks); });
    // Answers `shutdown` with a JSON null result and does no other work here.
    bind("shutdown", [](const Server&, const NoParams&) { return nlohmann::json(nullptr); });

    // Document synchronisation
    bind("textDocument/didOpen", on_did_open);
    bind("textDocument/didChange", on_did_change);
    bind("textDocument/didSave", on_did_save);
    bind("textDocument/didClose", on_did_close);

    // Editor features at the cursor
    bind("textDocument/hover", handle_hover);
    bind("textDocument/completion", handle_completion);
    bind("textDocument/inlayHint", handle_inlay_hint);
    bind("textDocument/codeLens", handle_code_lens);
    // Adapts the resolve handler to the binder by passing it `repeated_members()` from the request
    // context alongside the decoded lens.
    bind("codeLens/resolve", [](const Server& s, const LensToResolve& p, const RequestContext& c) {
        return handle_code_lens_resolve(s, p, c.repeated_members());
    });

    // Navigation, rename, links and symbols
    bind("textDocument/definition", handle_definition);
    // References and rename scan the workspace, so they run on the blocking pool rather than the
    // CPU pool.
    bind("textDocument/references", handle_references, WorkKind::Blocking);
    bind("textDocument/prepareRename", handle_prepare_rename);
    bind("textDocument/rename", handle_rename, WorkKind::Blocking);
    bind("textDocument/documentLink", handle_document_link);
    bind("textDocument/documentSymbol", handle_document_symbol);
    bind("workspace/symbol", handle_workspace_symbol);

    // Catalog maintenance: code actions and commands
    bind("textDocument/codeAction", handle_code_action);
    bind("workspace/executeCommand", handle_execute_command);  // runs in its pybabel turn

    // Workspace: one queue keeps the batches of changed files in arrival order.
    bind("workspace/didChangeWatchedFiles",
         [order = std::make_shared<SerialQueue>(server.tasks, WorkKind::Blocking)](
             const Server& s, const DidChangeWatchedFilesParams& p) { on_did_change_watched_files(s, *order, p); });
}

}  // namespace vorlane
