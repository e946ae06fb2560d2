#include "server/document_lint.h"

#include <optional>
#include <utility>
#include <vector>

#include "server/lint.h"
#include "server/publish_params.h"

namespace vorlane {

namespace {

// The project findings the last rebuild stored for the catalog file `path`.
std::vector<Diagnostic> stored_project_findings(const ServerState& state, const PathKey& path) {
    auto findings = state.project_findings.read();
    auto it = findings->find(path);
    return it == findings->end() ? std::vector<Diagnostic>{} : it->second;
}

// One queued lint: `queue` is the queue it runs in, which names the opening
// of the document it belongs to.
void lint_latest(const Server& server, const std::string& uri, const SerialQueue* queue) {
    ServerState& state = *server.state;
    std::shared_ptr<const DocumentSnapshot> snapshot;
    state.open_documents.modify(uri, [&](OpenDocument& document) {
        if (document.lints.get() != queue) return;  // closed and opened again: its own queue lints it
        document.lint_queued = false;  // a change from now on queues the next lint
        snapshot = document.snapshot;
    });
    if (!snapshot) return;

    // Read after the document's entry above: whoever sets the flag lints every
    // document it finds open afterwards, this one included (its lint is no
    // longer queued), so the list comes once the catalogs are in.
    if (!snapshot->is_catalog() && !state.catalogs_indexed.load()) return;
    std::vector<Diagnostic> project;
    if (snapshot->is_catalog() && snapshot->path_key()) project = stored_project_findings(state, *snapshot->path_key());
    // A catalog's text is parsed here, once per version, before the locks
    // that a rebuild waiting to swap the index would wait for.
    (void)snapshot->load_error();
    std::vector<Diagnostic> diagnostics;
    {
        auto config = state.config.read();
        auto index = state.index.read();
        diagnostics = lint_open_document(*snapshot, *config, *index, std::move(project));
    }
    std::string params =
        publish_params_text(uri, diagnostics, PositionEncoder(snapshot->text().text(), state.utf8_positions));
    diagnostics = {};
    // Sent under the entry, so no edit comes between the check and the send.
    state.open_documents.read(uri, [&](const OpenDocument& document) {
        if (document.lints.get() == queue && document.snapshot &&
            document.snapshot->generation() == snapshot->generation()) {
            server.client.publish_diagnostics_text(uri, std::move(params));
        }
        return true;
    });
}

}  // namespace

void schedule_lint(const Server& server, const std::string& uri) {
    std::shared_ptr<SerialQueue> queue;
    server.state->open_documents.modify(uri, [&](OpenDocument& document) {
        if (document.lint_queued || !document.lints) return;
        document.lint_queued = true;
        queue = document.lints;
    });
    if (!queue) return;
    queue->post([server, uri, queue = queue.get()] { lint_latest(server, uri, queue); });
}

void mark_catalogs_indexed(const Server& server) {
    if (server.state->catalogs_indexed.exchange(true)) return;
    for (const std::string& uri : server.state->open_documents.keys()) schedule_lint(server, uri);
}

}  // namespace vorlane
