#pragma once
// A snapshot as the features at the cursor read it (features/message_at_cursor.h):
// a source's calls and language, or a catalog's entries in the index.
#include <memory>
#include <optional>
#include <vector>

#include "catalog/catalog_index.h"
#include "config/config.h"
#include "features/message_at_cursor.h"
#include "server/document_snapshot.h"

namespace vorlane {

class CursorInputs {
public:
    // Call with `config` and `index` held for reading; a catalog's entries
    // point into `index`, so keep it held while the document is read.
    CursorInputs(std::shared_ptr<const DocumentSnapshot> snapshot, const Config& config, const CatalogIndex& index);

    const DocumentSnapshot& snapshot() const { return *snapshot_; }
    // Views into this object and the snapshot: valid while both are.
    CursorDocument document() const;

private:
    std::shared_ptr<const DocumentSnapshot> snapshot_;
    std::shared_ptr<const std::vector<ExtractedCall>> calls_;  // a source's
    std::optional<SourceKind> source_kind_;
    std::vector<const CatalogEntry*> entries_;  // a catalog's
};

}  // namespace vorlane
