#pragma once
// Whole-file reads and writes.
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorlane {

// The file's bytes, or the operating system's description of the failure
// (for example "No such file or directory").
Result<std::string> read_file(const std::filesystem::path& path);

// Writes `contents` to a temporary file in the same directory and renames it
// over `path`, keeping the original's mode. A symbolic link is resolved first,
// so the link stays and its target is replaced. A file without its owner's
// write permission is refused. On failure the original is
// untouched and the error describes the cause.
Result<std::monostate> write_file_atomic(const std::filesystem::path& path, std::string_view contents);

}  // namespace vorlane
