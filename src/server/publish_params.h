#pragma once
// The params of a textDocument/publishDiagnostics notification written
// straight to JSON text. Catalog lists run to many thousands of diagnostics;
// building a JSON tree for them (and dumping it) cost far more than the text.
#include <string>
#include <string_view>
#include <vector>

#include "features/diagnostics/diagnostic.h"
#include "server/positions.h"

namespace vorlane {

// `{"diagnostics":[...],"uri":...}` exactly as dumping the equivalent JSON
// tree reads (members in name order, no blanks, invalid UTF-8 replaced).
// Every diagnostic's own range, and the range of related information that
// points into `uri`, pass through `encoder`; other related ranges (catalog
// lines at column 0) are written as they are.
std::string publish_params_text(std::string_view uri, const std::vector<Diagnostic>& diagnostics,
                                const PositionEncoder& encoder);

}  // namespace vorlane
