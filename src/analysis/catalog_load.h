#pragma once
// One catalog file's load as the project analysis does it: from the editor's
// text when an open catalog's text loads, else from the file.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/loader.h"
#include "util/file_io.h"

namespace vorlane {

struct CatalogLoad {
    // The entries, or why the file did not load; none for a path outside the
    // catalog layout.
    std::optional<LoadResult<std::vector<CatalogEntry>>> loaded;
    // Why the text the user sees does not load: the editor's text when the
    // catalog is open (also when the file loaded in its place), else the
    // file. None when it loads, and for a path outside the catalog layout.
    std::optional<CatalogLoadError> failure;
    // With `keep_as_read`, the bytes and identity of a file loaded from disk.
    FileRead as_read;
    bool from_file = false;
};

// A catalog of a list that cannot be loaded: its place in the list, and why.
struct CatalogLoadFailure {
    std::size_t catalog = 0;
    CatalogLoadError error;
};

CatalogLoad load_one_catalog(const std::filesystem::path& path, const CatalogTextLookup& editor_text,
                             bool keep_as_read);

}  // namespace vorlane
