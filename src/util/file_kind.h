#pragma once
// What kind of project file a path names, decided here for the check, the
// server and the workspace walks alike: a Python source or a Jinja2 template,
// a catalog (".po"/".pot"), or one of the configuration files. Only the file
// name decides; nothing is read.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

enum class SourceKind { Python, Jinja };

enum class ConfigFileKind { BabelCfg, Pyproject, VorlaneToml };

// The text after the last dot of the path's file name; empty for a name
// without a dot, a name whose only dot is its first character, and an
// extension that is not valid UTF-8. Trailing separators ("a/b.py/") and
// "." components say nothing about the file and are ignored.
std::string file_extension(const std::filesystem::path& path);

// "py" is Python; otherwise an extension equal to a `jinja_extensions` entry
// with all its leading dots removed is a template. Exact and case-sensitive.
std::optional<SourceKind> source_kind(std::string_view extension, const std::vector<std::string>& jinja_extensions);

// Extension exactly "po" or "pot" (case-sensitive).
bool is_catalog_extension(std::string_view extension);
bool is_catalog_path(const std::filesystem::path& path);

// "babel.cfg", "pyproject.toml" or "vorlane.toml", exactly; none otherwise.
std::optional<ConfigFileKind> config_file_kind(std::string_view file_name);

// The path's final component is one of the three configuration files: a
// change to it reloads the configuration. A path ending in a separator names
// a directory, never a configuration file.
bool is_config_file_name(const std::filesystem::path& path);

}  // namespace vorlane
