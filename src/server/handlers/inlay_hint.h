#pragma once
// textDocument/inlayHint: after each gettext call in the requested range, its
// translation in the configured locale (or the least locale loaded).
#include "lsp/protocol.h"
#include "server/server.h"

namespace vorlane {

// An array of InlayHint, or null (a catalog, a document that is not open, no
// locale, no hint).
nlohmann::json handle_inlay_hint(const Server& server, const TextDocumentRangeParams& params);

}  // namespace vorlane
