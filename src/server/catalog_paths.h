#pragma once
// The list of catalog files the index is built from, and how file events
// decide about it. The list never holds one path twice (paths compared
// component by component), whatever order the workspace scan and file events
// come in: a second copy would load the file twice and report every entry as
// a duplicate.
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "util/file_kind.h"
#include "util/path_key.h"

namespace vorlane {

// Appends `path` unless an equal path is listed; true when the list changed.
bool add_catalog_path(std::vector<std::filesystem::path>& files, const std::filesystem::path& path);

// Removes every listed path equal to `path`; true when the list changed.
bool remove_catalog_path(std::vector<std::filesystem::path>& files, const std::filesystem::path& path);

// One change a file event asks of the list: list a catalog (unless listed),
// unlist a catalog, or unlist every catalog below a folder (not the folder's
// own path).
struct CatalogListEdit {
    enum class Kind { Add, Remove, RemoveBelow };
    Kind kind = Kind::Add;
    std::filesystem::path path;
};

// Applies `edits` to `files` in their order; for each edit, whether it
// changed the list. Each edit is looked up in hash tables rather than
// compared with every listed path, so a batch of thousands of events costs
// time in proportion to the list and the batch, not to their product. A
// later copy of a path listed twice is dropped.
std::vector<bool> apply_catalog_list_edits(std::vector<std::filesystem::path>& files,
                                           const std::vector<CatalogListEdit>& edits);

// Adds to `out` every directory that holds one of `files`, however deep
// (each one's parent, its parent's parent, up to the root).
void add_directories_holding(const std::vector<std::filesystem::path>& files, std::unordered_set<PathKey>& out);

// The list without later copies of a path listed before.
std::vector<std::filesystem::path> distinct_catalog_paths(const std::vector<std::filesystem::path>& files);

}  // namespace vorlane
