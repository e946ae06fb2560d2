#pragma once
// One catalog file's load as the project analysis does it: from the editor's
// text when an open catalog's text loads, else from the file.
#include <filesystem>
#include <optional>
#include <vector>

#include "catalog/catalog_entry.h"
#include "catalog/loader.h"
#include "util/file_io.h"
#include "util/result.h"

namespace vorlane {

struct CatalogLoad {
    // The entries, or why the file did not load; none for a path outside the
    // catalog layout.
    std::optional<Result<std::vector<CatalogEntry>>> loaded;
    // With `keep_as_read`, the bytes and identity of a file loaded from disk.
    FileRead as_read;
    bool from_file = false;
};

CatalogLoad load_one_catalog(const std::filesystem::path& path, const CatalogTextLookup& editor_text,
                             bool keep_as_read);

}  // namespace vorlane
