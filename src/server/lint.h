#pragma once
// The lint pipeline of one open document and the publishing step every
// diagnostic the server sends goes through.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/extracted_call.h"
#include "features/diagnostics/diagnostic.h"

namespace vorlane {

struct Config;
class CatalogIndex;
namespace lsp {
class ClientHandle;
}

// A catalog (".po"/".pot") or anything else; anything else goes through the
// source pipeline (configuration files included, which find no calls).
enum class DocumentKind { Source, Catalog };

DocumentKind document_kind(std::string_view uri);

// The diagnostics the client sees for one open document: for a source, its
// calls' findings; for a catalog, the catalog rules over the entries the index
// holds for its path (not the text just received) followed by
// `project_findings`, the project rules' findings the last rebuild stored for
// it. Then the configured filter, and "# noqa" for sources. The caller holds
// `config` and `index` for reading.
std::vector<Diagnostic> lint_open_document(std::string_view uri, std::string_view text, DocumentKind kind,
                                           const Config& config, const CatalogIndex& index,
                                           std::vector<Diagnostic> project_findings = {});

// Sends textDocument/publishDiagnostics for `uri` (no version), every range
// expressed in the negotiated encoding against `text`, the text the
// diagnostics were computed from.
void publish_document_diagnostics(const lsp::ClientHandle& client, std::string_view uri, std::string_view text,
                                  const std::vector<Diagnostic>& diagnostics, bool utf8_positions);

// The calls of several (URI, text) pairs, pair by pair, each in document order.
std::vector<ExtractedCall> open_document_calls(const std::vector<std::pair<std::string, std::string>>& documents,
                                               const Config& config);

}  // namespace vorlane
