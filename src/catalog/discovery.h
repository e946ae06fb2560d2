#pragma once
// Finding catalog files and telling their locale and domain.
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// Texts that make a file count as a source file in the workspace scan.
inline constexpr std::array<std::string_view, 5> GETTEXT_MARKERS = {"gettext", "_(", "ngettext", "pgettext",
                                                                    "{% trans"};

struct LocaleDomain {
    std::string locale;  // empty for a template
    std::string domain;
    friend bool operator==(const LocaleDomain&, const LocaleDomain&) = default;
};

struct WorkspaceCatalogScan {
    std::size_t source_files = 0;  // source files that mention a marker
    std::vector<std::filesystem::path> catalog_paths;  // walk order
};

// Every ".po" and ".pot" file below each directory, directory after directory
// in walk order (no link following, walk errors skipped, no sorting).
std::vector<std::filesystem::path> discover_catalogs(const std::vector<std::filesystem::path>& directories);

// LOCALE/LC_MESSAGES/DOMAIN.po gives (LOCALE, DOMAIN); DOMAIN.pot anywhere
// gives ("", DOMAIN); anything else (or names that are not UTF-8) gives none.
// Pure: no file access.
std::optional<LocaleDomain> catalog_locale_domain(const std::filesystem::path& path);

// One walk over the whole workspace: collects every ".po"/".pot" path and
// counts ".py" files and files with a template extension (leading dots of the
// configured extension ignored) whose UTF-8 text holds any non-empty marker.
WorkspaceCatalogScan scan_workspace_catalogs(const std::filesystem::path& root,
                                             std::span<const std::string_view> markers,
                                             std::span<const std::string> template_extensions);

// The catalog paths of that same walk, alone: what scan_workspace_catalogs
// lists for the same tree, in the same order.
std::vector<std::filesystem::path> list_workspace_catalogs(const std::filesystem::path& root);

// The ".po"/".pot" files right in `directory` (regular files, not below its
// subdirectories), in listing order.
std::vector<std::filesystem::path> catalogs_directly_in(const std::filesystem::path& directory);

}  // namespace vorlane
