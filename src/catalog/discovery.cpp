/*
 * Finds catalog files by walking directory trees, and reads a locale and domain from a catalog's
 * path alone. Every walk goes through walk_regular_files, and each collector keeps paths in the
 * order the walk reports them, without sorting. scan_workspace_catalogs uses one walk to split
 * files into catalog paths and candidate source files. It then reads the candidates in parallel
 * and counts those that hold a marker. list_workspace_catalogs keeps only the catalog half of that
 * walk, using the same extension test, while catalogs_directly_in reads one directory listing
 * without descending.
 */
#include "catalog/discovery.h"

#include <sys/stat.h>

#include <atomic>

#include "concurrency/parallel_for.h"
#include "util/file_io.h"
#include "util/file_kind.h"
#include "util/fs_walk.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

void walk_regular_files(const std::filesystem::path& root,
                        const std::function<void(const std::filesystem::path&)>& on_file) {
    walk_files(root, {}, on_file);  // a start that is a link is followed
}

// What the workspace walk takes for a catalog.
bool is_workspace_catalog(const std::string& extension) { return is_catalog_extension(extension); }

}  // namespace

// Results from every directory go into one list, so a file reached from two overlapping
// directories appears twice.
std::vector<std::filesystem::path> discover_catalogs(const std::vector<std::filesystem::path>& directories) {
    std::vector<std::filesystem::path> found;
    for (const auto& directory : directories) {
        walk_regular_files(directory, [&](const std::filesystem::path& file) {
            if (is_catalog_path(file)) found.push_back(file);
        });
    }
    return found;
}

std::optional<LocaleDomain> catalog_locale_domain(const std::filesystem::path& path) {
    if (path.filename().empty()) return std::nullopt;  // a directory
    const std::string ext = file_extension(path);
    if (!is_catalog_extension(ext)) return std::nullopt;
    std::string stem = path.stem().native();
    if (!is_valid_utf8(stem)) return std::nullopt;
    // A template needs no LC_MESSAGES layout: "any/dir/app.pot" gives locale "" and domain "app".
    if (ext == "pot") return LocaleDomain{"", stem};
    // The directory names above the file, read by component: "." and empty
    // components (repeated separators) name no directory.
    std::vector<std::string> directories;
    for (const auto& part : path.parent_path()) {
        const std::string& name = part.native();
        if (name.empty() || name == ".") continue;
        directories.push_back(name);
    }
    // Example: "fr/LC_MESSAGES/app.po" collects ["fr", "LC_MESSAGES"] and yields ("fr", "app");
    // "LC_MESSAGES/app.po" has no directory above it and fails the size check below.
    if (directories.empty() || directories.back() != "LC_MESSAGES") return std::nullopt;
    if (directories.size() < 2) return std::nullopt;
    const std::string& locale = directories[directories.size() - 2];
    // ".." and the root stand for a directory whose name the path does not give.
    if (locale == ".." || locale == "/" || !is_valid_utf8(locale)) return std::nullopt;
    return LocaleDomain{locale, stem};
}

WorkspaceCatalogScan scan_workspace_catalogs(const std::filesystem::path& root,
                                             std::span<const std::string_view> markers,
                                             std::span<const std::string> template_extensions) {
    WorkspaceCatalogScan result;
    const std::vector<std::string> source_extensions(template_extensions.begin(), template_extensions.end());
    std::vector<std::filesystem::path> sources;
    walk_regular_files(root, [&](const std::filesystem::path& file) {
        const std::string ext = file_extension(file);
        if (is_workspace_catalog(ext)) {
            result.catalog_paths.push_back(file);
        } else if (source_kind(ext, source_extensions)) {
            sources.push_back(file);
        }
    });
    // The walk lists the files; reading them, the costly part, runs on all cores.
    std::atomic<std::size_t> marked{0};
    parallel_for(sources.size(), [&](std::size_t i) {
        auto text = read_file(sources[i]);
        // Files that cannot be read or are not UTF-8 are left out of the count without any error.
        if (!text || !is_valid_utf8(*text)) return;
        for (std::string_view marker : markers) {
            if (!marker.empty() && text->find(marker) != std::string::npos) {
                ++marked;
                return;
            }
        }
    });
    result.source_files = marked.load();
    return result;
}

std::vector<std::filesystem::path> list_workspace_catalogs(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> found;
    walk_regular_files(root, [&](const std::filesystem::path& file) {
        if (is_workspace_catalog(file_extension(file))) found.push_back(file);
    });
    return found;
}

std::vector<std::filesystem::path> catalogs_directly_in(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> found;
    for (WalkEntry& entry : directory_entries(directory)) {
        // Only File entries count, so subdirectories are not searched; the path can be moved
        // because the listing is not used after the loop.
        if (entry.kind == WalkEntryKind::File && is_workspace_catalog(file_extension(entry.path))) {
            found.push_back(std::move(entry.path));
        }
    }
    return found;
}

}  // namespace vorlane
