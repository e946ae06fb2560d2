#pragma once
// Where a project is and where its catalogs live.
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "config/config.h"

namespace vorlane {

// Names whose presence marks a project root, tested in this order.
inline constexpr std::array<std::string_view, 3> PROJECT_ROOT_MARKERS{".git", "pyproject.toml", "setup.py"};

// Conventional locale directory names, tested in this order.
inline constexpr std::array<std::string_view, 3> DEFAULT_LOCALE_DIRS{"locales", "locale", "translations"};

// A directory holding an entry of this name is a Python package.
inline constexpr std::string_view PACKAGE_MARKER = "__init__.py";

// The nearest directory, from `start` upwards, that holds one of
// PROJECT_ROOT_MARKERS (a file or a directory of that name). An existing
// regular file starts at its parent. Parents are taken lexically: a relative
// path is walked through its own components only. None when no directory
// qualifies; callers then use `start` itself.
std::optional<std::filesystem::path> find_project_root(const std::filesystem::path& start);

// The locale directories of a project. A non-empty `configured` list is
// returned in its order, each relative entry joined to `root` (absolute
// entries unchanged), without testing that they exist. Otherwise: those of
// DEFAULT_LOCALE_DIRS that are directories at `root`, then, for each direct
// entry of `root` that is a Python package (in listing order), those inside
// it. Never fails; an empty list means none found.
std::vector<std::filesystem::path> resolve_locale_dirs(const std::filesystem::path& root,
                                                       const std::vector<std::filesystem::path>& configured);

// Every place resolve_locale_dirs looks, whether or not a directory is there
// now: a non-empty `configured` list as resolve_locale_dirs gives it;
// otherwise DEFAULT_LOCALE_DIRS at `root`, then inside each direct entry of
// `root` that is a Python package (in listing order).
std::vector<std::filesystem::path> locale_dir_candidates(const std::filesystem::path& root,
                                                         const std::vector<std::filesystem::path>& configured);

// Same, with the `Config`'s configured `locale_dirs`.
std::vector<std::filesystem::path> resolve_locale_dirs(const std::filesystem::path& root, const Config& config);

}  // namespace vorlane
