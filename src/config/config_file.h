#pragma once
// Reading one of a project's configuration files (babel.cfg, vorlane.toml,
// pyproject.toml): only a regular file, links followed, of bounded size. A
// stray special file in its place (a pipe, /dev/zero, a device) is refused
// without blocking or reading without end. The configuration loader and the
// pybabel runner read babel.cfg through this one function.
#include <cstddef>
#include <filesystem>
#include <string>

#include "util/result.h"

namespace vorlane {

// Far above any real configuration file.
inline constexpr std::size_t kMaxConfigFileBytes = 16u * 1024u * 1024u;

// Why a configuration file could not be read: the errno of a failed system
// call (ENOENT for a missing file), or 0 for a file that is not a regular
// file or is too large; `message` describes it either way.
struct ConfigFileError {
    int os_error = 0;
    std::string message;
    friend bool operator==(const ConfigFileError&, const ConfigFileError&) = default;
};

// The file's bytes. Fails with "not a regular file" for anything but a
// regular file (checked before opening and again on the opened file, which
// is opened without waiting for a writer), with "larger than N bytes" beyond
// kMaxConfigFileBytes, and with the system's description otherwise.
Result<std::string, ConfigFileError> read_config_file(const std::filesystem::path& path);

}  // namespace vorlane
