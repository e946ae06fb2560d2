/*
 * Copies an open document's text out of the shared map through its read accessor.
 */
#include "server/handlers/open_document_text.h"

namespace vorlane {

std::optional<std::string> open_document_text(const ServerState& state, const std::string& uri) {
    return state.open_documents.read(uri, [](const OpenDocument& document) { return document.text.text(); });
}

}  // namespace vorlane
