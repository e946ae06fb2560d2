/*
 * Gathers what the cursor features need from one snapshot when it is built, then hands out a
 * CursorDocument that views that data.
 */
#include "server/cursor_document.h"

namespace vorlane {

CursorInputs::CursorInputs(std::shared_ptr<const DocumentSnapshot> snapshot, const Config& config,
                           const CatalogIndex& index)
    : snapshot_(std::move(snapshot)) {
    if (snapshot_->is_catalog()) {
        // A catalog without a file path gets no entries, since they are looked up in the index by
        // path.
        if (const auto& path = snapshot_->path()) entries_ = entries_in_catalog_file(index, *path);
    } else {
        calls_ = snapshot_->calls(config);
        source_kind_ = snapshot_->source_kind(config);
    }
}

CursorDocument CursorInputs::document() const {
    const std::string_view text = snapshot_->text().text();
    if (snapshot_->is_catalog()) return CursorDocument::catalog(text, entries_);
    return CursorDocument::source(text, *calls_, source_kind_);
}

}  // namespace vorlane
