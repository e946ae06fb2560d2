/*
 * Builds the diagnostics of one open document and publishes them. The snapshot overload chooses
 * source or catalog rules, then applies the configured filter and, for sources only, "# noqa". The
 * text overload wraps a bare text in a throwaway snapshot and delegates to it. Publishing encodes
 * every range against the same text the diagnostics were computed from.
 */
#include "server/lint.h"

#include "catalog/catalog_index.h"
#include "config/config.h"
#include "extract/document_kind.h"
#include "features/diagnostics/catalog_rules.h"
#include "features/diagnostics/diagnostic_filter.h"
#include "features/diagnostics/source_rules.h"
#include "features/diagnostics/unloadable_catalog.h"
#include "lsp/client_handle.h"
#include "server/positions.h"
#include "server/publish_params.h"
#include "util/uri.h"

namespace vorlane {

// Anything that is_catalog_document rejects counts as a source, whatever its extension.
DocumentKind document_kind(std::string_view uri) {
    return is_catalog_document(uri) ? DocumentKind::Catalog : DocumentKind::Source;
}

std::vector<Diagnostic> lint_open_document(const DocumentSnapshot& document, const Config& config,
                                           const CatalogIndex& index, std::vector<Diagnostic> project_findings) {
    // Not filtered: it is no rule's finding.
    if (const std::optional<CatalogLoadError>& error = document.load_error()) {
        return {unloadable_catalog_diagnostic(*error)};
    }
    std::vector<Diagnostic> diagnostics;
    if (!document.is_catalog()) {
        diagnostics = source_diagnostics(*document.calls(config), index);
    } else if (const auto& path = document.path()) {
        const std::vector<const CatalogEntry*> entries = entries_in_catalog_file(index, *path);
        diagnostics = catalog_diagnostics(entries, document.uri(), index);
        // The project findings are appended before the filter below, so the configured filter
        // applies to them as well as to the catalog rules' findings.
        diagnostics.insert(diagnostics.end(), std::make_move_iterator(project_findings.begin()),
                           std::make_move_iterator(project_findings.end()));
    }
    diagnostics = apply_diagnostics_config(std::move(diagnostics), config.diagnostics);
    // "# noqa" is checked after the configured filter and against the snapshot's text, so it can
    // only drop findings, never restore one.
    if (!document.is_catalog()) diagnostics = filter_noqa(std::move(diagnostics), document.text().text());
    return diagnostics;
}

std::vector<Diagnostic> lint_open_document(std::string_view uri, std::string_view text, DocumentKind,
                                           const Config& config, const CatalogIndex& index,
                                           std::vector<Diagnostic> project_findings) {
    // The snapshot built here is not stored in `open_documents` and lives only for this call.
    const auto document = DocumentSnapshot::open(std::string(uri), TextBuffer(std::string(text)), 0);
    return lint_open_document(*document, config, index, std::move(project_findings));
}

void publish_document_diagnostics(const lsp::ClientHandle& client, std::string_view uri, std::string_view text,
                                  const std::vector<Diagnostic>& diagnostics, bool utf8_positions) {
    // One encoder serves the whole list, so many ranges on one long line still convert in time
    // linear in the text.
    const PositionEncoder encoder(text, utf8_positions);
    client.publish_diagnostics_text(std::string(uri), publish_params_text(uri, diagnostics, encoder));
}

}  // namespace vorlane
