/*
 * Turns a loader error into one Error diagnostic at the line it names, with the loader's cause as
 * its message.
 */
#include "features/diagnostics/unloadable_catalog.h"

namespace vorlane {

Diagnostic unloadable_catalog_diagnostic(const CatalogLoadError& error) {
    Diagnostic diagnostic;
    diagnostic.range = entry_line_range(error.line);
    diagnostic.severity = DiagnosticSeverity::Error;
    diagnostic.message = error.cause();
    return diagnostic;
}

}  // namespace vorlane
