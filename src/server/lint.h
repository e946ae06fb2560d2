#pragma once
// The lint pipeline of one open document and the publishing step every
// diagnostic the server sends goes through.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/extracted_call.h"
#include "features/diagnostics/diagnostic.h"
#include "server/document_snapshot.h"

namespace vorlane {

struct Config;
class CatalogIndex;
namespace lsp {
class ClientHandle;
}

// The kind of the document a URI names (DocumentSnapshot::kind says the same
// for an open document).
DocumentKind document_kind(std::string_view uri);

// The diagnostics the client sees for one open document: for a source, its
// calls' findings; for a catalog, the catalog rules over the entries the index
// holds for its path (not the text just received) followed by
// `project_findings`, the project rules' findings the last rebuild stored for
// it. Then the configured filter, and "# noqa" for sources. A catalog whose
// text does not load gets the one Error of unloadable_catalog_diagnostic
// instead, whatever the index holds for it. The caller holds `config` and
// `index` for reading. A source's calls are the snapshot's own.
std::vector<Diagnostic> lint_open_document(const DocumentSnapshot& document, const Config& config,
                                           const CatalogIndex& index, std::vector<Diagnostic> project_findings = {});

// The same for a text that is no stored snapshot (one is built for it; the
// kind is the URI's, as document_kind gives it).
std::vector<Diagnostic> lint_open_document(std::string_view uri, std::string_view text, DocumentKind kind,
                                           const Config& config, const CatalogIndex& index,
                                           std::vector<Diagnostic> project_findings = {});

// Sends textDocument/publishDiagnostics for `uri` (no version), every range
// expressed in the negotiated encoding against `text`, the text the
// diagnostics were computed from.
void publish_document_diagnostics(const lsp::ClientHandle& client, std::string_view uri, std::string_view text,
                                  const std::vector<Diagnostic>& diagnostics, bool utf8_positions);

}  // namespace vorlane
