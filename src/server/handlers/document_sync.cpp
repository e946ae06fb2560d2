#include "server/handlers/document_sync.h"

#include <nlohmann/json.hpp>

#include "server/lint.h"
#include "util/logging.h"

namespace vorlane {

void from_json(const nlohmann::json& j, ContentChange& change) {
    change.range.reset();
    if (auto range = j.find("range"); range != j.end() && !range->is_null()) change.range = range->get<Range>();
    change.text = j.at("text").get<std::string>();
}

void from_json(const nlohmann::json& j, DidOpenParams& params) {
    const nlohmann::json& document = j.at("textDocument");
    params.uri = document.at("uri").get<std::string>();
    params.text = document.at("text").get<std::string>();
    params.version = document.at("version").get<std::int32_t>();
}

void from_json(const nlohmann::json& j, DidChangeParams& params) {
    const nlohmann::json& document = j.at("textDocument");
    params.uri = document.at("uri").get<std::string>();
    params.version = document.at("version").get<std::int32_t>();
    params.content_changes = j.at("contentChanges").get<std::vector<ContentChange>>();
}

void from_json(const nlohmann::json& j, DidSaveParams& params) {
    params.uri = j.at("textDocument").at("uri").get<std::string>();
    params.text.reset();
    if (auto text = j.find("text"); text != j.end() && !text->is_null()) params.text = text->get<std::string>();
}

void from_json(const nlohmann::json& j, DidCloseParams& params) {
    params.uri = j.at("textDocument").at("uri").get<std::string>();
}

namespace {

// Lints `text` under the read locks of `config` and `index`, taken in that
// order, and publishes the result.
void lint_and_publish(const Server& server, const std::string& uri, const std::string& text) {
    std::vector<Diagnostic> diagnostics;
    {
        auto config = server.state->config.read();
        auto index = server.state->index.read();
        diagnostics = lint_open_document(uri, text, DocumentKind::Source, *config, *index);
    }
    publish_document_diagnostics(server.client, uri, text, diagnostics, server.state->utf8_positions);
}

std::optional<std::string> open_text(const ServerState& state, const std::string& uri) {
    return state.open_documents.read(uri, [](const OpenDocument& document) { return document.text.text(); });
}

void log_notification(const char* message, const std::string& uri) {
    log_event(LogLevel::Debug, kServerLogTarget, message, {{"uri", uri}});
}

}  // namespace

void did_open_work(const Server& server, const DidOpenParams& params) {
    ServerState& state = *server.state;
    state.open_documents.insert_or_assign(params.uri, OpenDocument{TextBuffer(params.text), params.version});
    // A catalog's findings come from the entries the index holds for its
    // file; opening it asks for no rebuild.
    const DocumentKind kind = document_kind(params.uri);
    std::vector<Diagnostic> diagnostics;
    {
        auto config = state.config.read();
        auto index = state.index.read();
        diagnostics = lint_open_document(params.uri, params.text, kind, *config, *index);
    }
    publish_document_diagnostics(server.client, params.uri, params.text, diagnostics, state.utf8_positions);
}

void did_change_work(const Server& server, const DidChangeParams& params, bool utf8_positions) {
    ServerState& state = *server.state;
    const bool open = state.open_documents.modify(params.uri, [&](OpenDocument& document) {
        document.version = params.version;
        for (const ContentChange& change : params.content_changes) {
            apply_content_change(document.text, change, utf8_positions);
        }
    });
    if (document_kind(params.uri) == DocumentKind::Catalog) {
        fire_rebuild_trigger(state);  // the rebuild re-checks the editor's text and publishes
        return;
    }
    std::optional<std::string> text = open ? open_text(state, params.uri) : std::nullopt;
    if (!text) {
        publish_document_diagnostics(server.client, params.uri, "", {}, state.utf8_positions);
        return;
    }
    lint_and_publish(server, params.uri, *text);
}

void did_save_work(const Server& server, const DidSaveParams& params) {
    ServerState& state = *server.state;
    if (params.text) {
        state.open_documents.modify(params.uri, [&](OpenDocument& document) { document.text.assign(*params.text); });
    }
    if (document_kind(params.uri) == DocumentKind::Catalog) {
        fire_rebuild_trigger(state);
        return;
    }
    if (std::optional<std::string> text = open_text(state, params.uri)) lint_and_publish(server, params.uri, *text);
}

void did_close_work(const Server& server, const DidCloseParams& params) {
    ServerState& state = *server.state;
    state.open_documents.remove(params.uri);
    state.document_locks.remove(params.uri);
    // The client keeps the last list it got for the document.
    if (document_kind(params.uri) == DocumentKind::Catalog) fire_rebuild_trigger(state);
}

void on_did_open(const Server& server, const DidOpenParams& params) {
    log_notification("did_open", params.uri);
    // The ticket is taken here, on the dispatcher, so the tasks of one
    // document apply in arrival order.
    auto ticket = std::make_shared<FifoMutex::Ticket>(document_lock(*server.state, params.uri)->enqueue());
    server.tasks->spawn([server, params, ticket] {
        auto guard = std::move(*ticket).wait();
        did_open_work(server, params);
    });
}

void on_did_change(const Server& server, const DidChangeParams& params) {
    log_notification("did_change", params.uri);
    const bool utf8_positions = server.state->utf8_positions;
    auto ticket = std::make_shared<FifoMutex::Ticket>(document_lock(*server.state, params.uri)->enqueue());
    server.tasks->spawn([server, params, utf8_positions, ticket] {
        auto guard = std::move(*ticket).wait();
        did_change_work(server, params, utf8_positions);
    });
}

void on_did_save(const Server& server, const DidSaveParams& params) {
    log_notification("did_save", params.uri);
    auto guard = document_lock(*server.state, params.uri)->lock();
    did_save_work(server, params);
}

void on_did_close(const Server& server, const DidCloseParams& params) {
    log_notification("did_close", params.uri);
    auto guard = document_lock(*server.state, params.uri)->lock();
    did_close_work(server, params);
}

}  // namespace vorlane
