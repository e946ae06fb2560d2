#pragma once
// Conversion between file paths and "file:" URIs.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

// The path of a "file:" URI with an empty or "localhost" authority; none for
// any other scheme or authority, a relative path, bad percent escapes, or a
// segment that holds a NUL byte (written or encoded) or an encoded "/". Query
// and fragment are ignored.
std::optional<std::filesystem::path> uri_to_path(std::string_view uri);

// The "file://" URI of an absolute path; bytes outside the unreserved set,
// the sub-delimiters, ":" and "@" are percent-encoded. None for a relative path.
std::optional<std::string> path_to_uri(const std::filesystem::path& path);

}  // namespace vorlane
