/*
 * Classifies project files by name alone: file_extension takes the text after the last dot of the
 * path's final component, and source_kind, is_catalog_extension and config_file_kind map an
 * extension or a file name to a kind. is_catalog_path and is_config_file_name apply these to a
 * whole path.
 */
#include "util/file_kind.h"

#include "util/path_key.h"
#include "util/utf8.h"

namespace vorlane {

std::string file_extension(const std::filesystem::path& path) {
    // Walks hand over plain file paths; only a name that is empty or "."
    // (a trailing separator or dot) needs the components normalised.
    std::string name = path.filename().string();
    // For "a/b.py/" filename() is empty, so the name is taken from the normalised path instead.
    if (name.empty() || name == ".") name = normalize_components(path).filename().string();
    const std::size_t dot = name.rfind('.');
    // ".bashrc" gives nothing; "a." gives an empty extension through substr.
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot + 1);
    if (!is_valid_utf8(extension)) return {};
    return extension;
}

std::optional<SourceKind> source_kind(std::string_view extension, const std::vector<std::string>& jinja_extensions) {
    if (extension == "py") return SourceKind::Python;
    for (const std::string& entry : jinja_extensions) {
        // "j2", ".j2" and "..j2" all match the extension "j2".
        const std::size_t first = entry.find_first_not_of('.');
        const std::string_view bare =
            first == std::string::npos ? std::string_view() : std::string_view(entry).substr(first);
        if (bare == extension) return SourceKind::Jinja;
    }
    return std::nullopt;
}

bool is_catalog_extension(std::string_view extension) { return extension == "po" || extension == "pot"; }

bool is_catalog_path(const std::filesystem::path& path) { return is_catalog_extension(file_extension(path)); }

std::optional<ConfigFileKind> config_file_kind(std::string_view file_name) {
    if (file_name == "babel.cfg") return ConfigFileKind::BabelCfg;
    if (file_name == "pyproject.toml") return ConfigFileKind::Pyproject;
    if (file_name == "vorlane.toml") return ConfigFileKind::VorlaneToml;
    return std::nullopt;
}

bool is_config_file_name(const std::filesystem::path& path) {
    // A trailing separator makes filename() empty, so nothing matches.
    return config_file_kind(path.filename().string()).has_value();
}

}  // namespace vorlane
