#include "server/handlers/document_sync.h"

#include <nlohmann/json.hpp>

#include "server/document_lint.h"
#include "server/lint.h"
#include "util/logging.h"

namespace vorlane {

namespace {

void log_notification(const char* message, const std::string& uri) {
    log_event(LogLevel::Debug, kServerLogTarget, message, {{"uri", uri}});
}

std::uint64_t next_generation(ServerState& state) { return state.next_generation.fetch_add(1); }

}  // namespace

void on_did_open(const Server& server, const DidOpenParams& params) {
    log_notification("did_open", params.uri);
    ServerState& state = *server.state;
    std::shared_ptr<const DocumentSnapshot> snapshot =
        DocumentSnapshot::open(params.uri, TextBuffer(params.text), next_generation(state));
    // A catalog that the last rebuild could not load has no entries in the
    // index, or those of its file; if the editor's text loads, its findings
    // need a rebuild that loads that text. (Whether it loads is left to the
    // lint: the text is not parsed here, on the dispatcher.)
    const bool recorded_unloadable = snapshot->is_catalog() && snapshot->path_key() &&
                                     state.unloadable_catalogs.read()->contains(*snapshot->path_key());
    OpenDocument document{std::move(snapshot), params.version,
                          std::make_shared<SerialQueue>(server.tasks, WorkKind::Cpu)};
    state.open_documents.insert_or_assign(params.uri, std::move(document));
    // A catalog's findings come from the entries the index holds for its
    // file and the project findings of the last rebuild, or, when its text
    // does not load, the one Error of that fault; opening it asks for no
    // rebuild unless the last one could not load it.
    schedule_lint(server, params.uri);
    if (recorded_unloadable) fire_rebuild_trigger(state);
}

void on_did_change(const Server& server, const DidChangeParams& params) {
    log_notification("did_change", params.uri);
    ServerState& state = *server.state;
    std::optional<DocumentKind> kind;
    state.open_documents.modify(params.uri, [&](OpenDocument& document) {
        const std::shared_ptr<const DocumentSnapshot> previous = document.snapshot;
        TextBuffer text = previous->text();
        for (const ContentChange& change : params.content_changes) {
            apply_content_change(text, change, state.utf8_positions);
        }
        document.version = params.version;
        document.snapshot = previous->edited(std::move(text), next_generation(state));
        kind = previous->kind();
    });
    // The snapshot knows the open document's kind; only a change to a
    // document that is not open decodes its URI.
    if ((kind ? *kind : document_kind(params.uri)) == DocumentKind::Catalog) {
        fire_rebuild_trigger(state);  // the rebuild re-checks the editor's text and publishes
        return;
    }
    if (!kind) {
        publish_document_diagnostics(server.client, params.uri, "", {}, state.utf8_positions);
        return;
    }
    schedule_lint(server, params.uri);
}

void on_did_save(const Server& server, const DidSaveParams& params) {
    log_notification("did_save", params.uri);
    ServerState& state = *server.state;
    std::optional<DocumentKind> kind;
    state.open_documents.modify(params.uri, [&](OpenDocument& document) {
        if (params.text)
            document.snapshot = document.snapshot->edited(TextBuffer(*params.text), next_generation(state));
        kind = document.snapshot->kind();
    });
    if ((kind ? *kind : document_kind(params.uri)) == DocumentKind::Catalog) {
        fire_rebuild_trigger(state);
        return;
    }
    schedule_lint(server, params.uri);
}

void on_did_close(const Server& server, const DidCloseParams& params) {
    log_notification("did_close", params.uri);
    ServerState& state = *server.state;
    // Dropping the entry drops its lint queue; a lint running in it finds
    // the document gone and publishes nothing. The client keeps the last list
    // it got for the document.
    const std::optional<OpenDocument> closed = state.open_documents.remove(params.uri);
    const DocumentKind kind = closed ? closed->snapshot->kind() : document_kind(params.uri);
    if (kind == DocumentKind::Catalog) fire_rebuild_trigger(state);
}

}  // namespace vorlane
