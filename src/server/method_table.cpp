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
    on_typed_request<CursorParams>(router, "textDocument/hover", [s](const CursorParams& p, const RequestContext&) { return lsp::HandlerResult::ok(handle_hover(s, p)); });
    on_typed_request<CursorParams>(router, "textDocument/completion", [s](const CursorParams& p, const RequestContext& c) { c.set_result_text(handle_completion(s, p)); return lsp::HandlerResult::ok(nullptr); });
    on_typed_request<DocumentRangeParams>(router, "textDocument/inlayHint", [s](const DocumentRangeParams& p, const RequestContext&) { return lsp::HandlerResult::ok(handle_inlay_hint(s, p)); });
    on_typed_request<DocumentParams>(router, "textDocument/codeLens", [s](const DocumentParams& p, const RequestContext& c) { c.set_result_text(handle_code_lens(s, p)); return lsp::HandlerResult::ok(nullptr); });
    on_typed_request<LensToResolve>(router, "codeLens/resolve", [s](const LensToResolve& p, const RequestContext& c) { return lsp::HandlerResult::ok(handle_code_lens_resolve(s, p, c.repeated_members())); });

    // Navigation, rename, links and symbols
    on_typed_request<DocumentPositionParams>(router, "textDocument/definition", [s](const DocumentPositionParams& p, const RequestContext&) { return lsp::HandlerResult::ok(handle_definition(s, p)); });
    on_typed_request<DocumentPositionParams>(router, "textDocument/references", [s](const DocumentPositionParams& p, const RequestContext&) { return lsp::HandlerResult::ok(handle_references(s, p)); }, WorkKind::Blocking);
    on_typed_request<DocumentPositionParams>(router, "textDocument/prepareRename", [s](const DocumentPositionParams& p, const RequestContext&) { return lsp::HandlerResult::ok(handle_prepare_rename(s, p)); });
    on_typed_request<RenameParams>(router, "textDocument/rename", [s](const RenameParams& p, const RequestContext&) { return handle_rename(s, p); }, WorkKind::Blocking);
    on_typed_request<DocumentLinkParams>(router, "textDocument/documentLink", [s](const DocumentLinkParams& p, const RequestContext&) { return lsp::HandlerResult::ok(handle_document_link(s, p)); });
    on_typed_request<DocumentSymbolParams>(router, "textDocument/documentSymbol", [s](const DocumentSymbolParams& p, const RequestContext& c) { c.set_result_text(handle_document_symbol(s, p)); return lsp::HandlerResult::ok(nullptr); });
    on_typed_request<WorkspaceSymbolParams>(router, "workspace/symbol", [s](const WorkspaceSymbolParams& p, const RequestContext& c) { c.set_result_text(handle_workspace_symbol(s, p)); return lsp::HandlerResult::ok(nullptr); });

    // Catalog maintenance: code actions and commands
    on_typed_request<CodeActionParams>(router, "textDocument/codeAction", [s](const CodeActionParams& p, const RequestContext&) { return lsp::HandlerResult::ok(handle_code_action(s, p)); });
    on_typed_request<ExecuteCommandParams>(router, "workspace/executeCommand", [s](const ExecuteCommandParams& p, const RequestContext& c) { return handle_execute_command(s, p, c); }, WorkKind::Blocking);

    // Workspace
    on_typed_notification<DidChangeWatchedFilesParams>(router, "workspace/didChangeWatchedFiles", [s, order = std::make_shared<SerialQueue>(s.tasks, WorkKind::Blocking)](const DidChangeWatchedFilesParams& p) { on_did_change_watched_files(s, *order, p); });
    // clang-format on
}

}  // namespace vorlane
