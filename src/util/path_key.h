#pragma once
// Paths compared component by component: "a//b", "a/./b" and "a/b/" all equal
// "a/b". ".." is kept as it is (resolving it would need the file system).
#include <compare>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vorlane {

// The path without empty and "." components and without a trailing separator.
std::filesystem::path normalize_components(const std::filesystem::path& path);

class PathKey;

// `path` is `directory` or lies below it, compared component by component
// (as their PathKeys): /p/src holds /p/src/a.py and /p//src/./a.py, not
// /p/src2/a.py. Touches no disk.
bool is_same_or_below(const std::filesystem::path& path, const std::filesystem::path& directory);

// The components of `path` below `directory` ("de", "LC_MESSAGES" for
// /p/locales/de/LC_MESSAGES below /p/locales; none for the directory itself)
// when `path` is `directory` or lies below it without a ".." there, which
// could lead out of it again; none otherwise. Touches no disk.
std::optional<std::vector<std::filesystem::path>> components_within(const std::filesystem::path& path,
                                                                    const std::filesystem::path& directory);

// The paths without later spellings of one listed before (compared as
// PathKey), in their order: each file is then handled once, however often
// overlapping or repeated directories list it.
std::vector<std::filesystem::path> distinct_paths(const std::vector<std::filesystem::path>& paths);

class PathKey {
public:
    PathKey() = default;
    explicit PathKey(const std::filesystem::path& path) : path_(normalize_components(path)) {}

    const std::filesystem::path& path() const { return path_; }

    friend bool operator==(const PathKey& a, const PathKey& b) { return a.path_.compare(b.path_) == 0; }
    friend std::strong_ordering operator<=>(const PathKey& a, const PathKey& b) {
        return a.path_.compare(b.path_) <=> 0;
    }

private:
    std::filesystem::path path_;
};

// Component-wise comparison of two paths as given.
inline bool path_less(const std::filesystem::path& a, const std::filesystem::path& b) {
    return PathKey(a) < PathKey(b);
}

}  // namespace vorlane

template <>
struct std::hash<vorlane::PathKey> {
    std::size_t operator()(const vorlane::PathKey& key) const noexcept {
        return std::filesystem::hash_value(key.path());
    }
};
