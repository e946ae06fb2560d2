#pragma once
// What a catalog that cannot be loaded shows in place of its findings. Its
// rules cannot run on a text that does not parse, and the entries the index
// holds for it (the file's, when only the editor's text is broken) are not
// what the user sees, so their findings would mislead.
#include "catalog/loader.h"
#include "features/diagnostics/diagnostic.h"

namespace vorlane {

// One Error, zero-width at the start of the line the loader names (line 0
// when it names none), whose message is the loader's without the path (the
// diagnostic sits in that file): "line 12: unterminated string". It carries
// no code: it is no rule's finding, so `select`, `ignore` and `severity`
// never hide or change it.
Diagnostic unloadable_catalog_diagnostic(const CatalogLoadError& error);

}  // namespace vorlane
