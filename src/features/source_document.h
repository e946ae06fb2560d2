#pragma once
// A source document as the workspace-wide features search it: its URI and
// calls, the text the call ranges were measured in (so ranges convert to
// editor positions, and call sites can be rewritten, without reading the
// file again) and its language.
#include <string>

#include "extract/extracted_call.h"
#include "util/file_kind.h"

namespace vorlane {

struct SourceDocument {
    SourceFile file;
    std::string text;
    SourceKind kind = SourceKind::Python;
};

}  // namespace vorlane
