#pragma once
// What kind of file a document is, told by the file name of its URI, and the
// extraction of one document's calls by that kind.
#include "config/config.h"
#include "extract/extracted_call.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

enum class SourceKind { Python, Jinja };

// The text after the last dot of the path's file name; empty for a name
// without a dot, a name whose only dot is its first character, and an
// extension that is not valid UTF-8.
std::string file_extension(const std::filesystem::path& path);

// The extension of the local file a URI names; empty when it names none.
std::string uri_extension(std::string_view uri);

// "py" is Python; otherwise an extension equal to a `jinja_extensions` entry
// with all its leading dots removed is a template. Exact and case-sensitive.
std::optional<SourceKind> source_kind(std::string_view extension, const std::vector<std::string>& jinja_extensions);

// The document's records in document order, by the extractor its URI calls
// for; empty for a document that is neither Python nor a template. Builds the
// keyword map from `config.extra_keywords`. Never fails.
std::vector<ExtractedCall> extract_document(std::string_view text, std::string_view uri, const Config& config);

// The URI names a local file with the extension "po" or "pot".
bool is_catalog_document(std::string_view uri);

// The URI names a local file called "pyproject.toml" or "babel.cfg".
bool is_config_document(std::string_view uri);

}  // namespace vorlane
