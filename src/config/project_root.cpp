/*
 * Finds a project root by walking lexical parents until a directory holds a marker entry. It also
 * lists locale directories: configured entries joined to the root, or else the conventional names
 * at the root and inside each top-level package. resolve_locale_dirs keeps only conventional
 * candidates that exist but returns configured ones as they are. Every existence test uses stat,
 * so symbolic links are followed and a dangling link counts as absent.
 */
#include "config/project_root.h"

#include <sys/stat.h>

#include <system_error>

namespace vorlane {

namespace {

// Metadata can be read (following links), whatever the entry's kind.
bool entry_exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool path_is_directory(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool path_is_regular_file(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The path without its last component, taken lexically. None for the empty
// path and for a root. "a/b/" has the parent "a", "a" the empty path.
std::optional<std::filesystem::path> lexical_parent(const std::filesystem::path& path) {
    // Trailing slashes go first, so "a/b/" yields "a" rather than "a/b"; the size check keeps "/"
    // itself intact.
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    std::filesystem::path trimmed(text);
    // A root such as "/" has no relative path, so the walk ends there. A bare name like "a" yields
    // the empty path, whose markers are then tested relative to the working directory before the
    // walk ends.
    if (trimmed.empty() || !trimmed.has_relative_path()) return std::nullopt;
    std::filesystem::path parent = trimmed.parent_path();
    // "a//b" leaves "a/" behind; drop the separators so every path is walked once.
    std::string parent_text = parent.native();
    while (parent_text.size() > 1 && parent_text.back() == '/') parent_text.pop_back();
    return std::filesystem::path(parent_text);
}

bool holds_project_marker(const std::filesystem::path& directory) {
    for (std::string_view marker : PROJECT_ROOT_MARKERS) {
        if (entry_exists(directory / marker)) return true;
    }
    return false;
}

void append_default_dirs(const std::filesystem::path& directory, std::vector<std::filesystem::path>& out) {
    for (std::string_view name : DEFAULT_LOCALE_DIRS) out.push_back(directory / name);
}

}  // namespace

std::optional<std::filesystem::path> find_project_root(const std::filesystem::path& start) {
    std::optional<std::filesystem::path> current = start;
    // A regular file starts at its directory; a directory or a missing path is tested itself.
    if (path_is_regular_file(start)) current = lexical_parent(start);
    while (current) {
        if (holds_project_marker(*current)) return current;
        current = lexical_parent(*current);
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> locale_dir_candidates(const std::filesystem::path& root,
                                                         const std::vector<std::filesystem::path>& configured) {
    std::vector<std::filesystem::path> result;
    if (!configured.empty()) {
        // Relative entries mean "below the project root", whatever the
        // process's working directory is.
        result.reserve(configured.size());
        for (const std::filesystem::path& entry : configured) {
            result.push_back(entry.is_absolute() ? entry : root / entry);
        }
        return result;
    }

    append_default_dirs(root, result);

    // A root that cannot be listed still yields the three conventional names at the root.
    std::error_code error;
    std::filesystem::directory_iterator listing(root, error);
    if (error) return result;
    // A failed step ends the scan, keeping the candidates found so far.
    for (std::filesystem::directory_iterator end; listing != end; listing.increment(error)) {
        if (error) break;
        const std::filesystem::path& entry = listing->path();
        // Only direct entries are scanned: root/app holding app/__init__.py adds root/app/locales,
        // root/app/locale and root/app/translations.
        if (path_is_directory(entry) && entry_exists(entry / PACKAGE_MARKER)) append_default_dirs(entry, result);
    }
    return result;
}

std::vector<std::filesystem::path> resolve_locale_dirs(const std::filesystem::path& root,
                                                       const std::vector<std::filesystem::path>& configured) {
    std::vector<std::filesystem::path> candidates = locale_dir_candidates(root, configured);
    // Configured entries are returned unchecked, so a missing one stays in the list.
    if (!configured.empty()) return candidates;
    std::erase_if(candidates, [](const std::filesystem::path& candidate) { return !path_is_directory(candidate); });
    return candidates;
}

std::vector<std::filesystem::path> resolve_locale_dirs(const std::filesystem::path& root, const Config& config) {
    return resolve_locale_dirs(root, config.locale_dirs);
}

}  // namespace vorlane
