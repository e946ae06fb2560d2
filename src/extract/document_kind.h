#pragma once
// What kind of file a document is, told by the file name of its URI (the
// URI side of util/file_kind.h), and the extraction of one document's calls
// by that kind.
#include "config/config.h"
#include "extract/extracted_call.h"
#include "util/file_kind.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// The extension of the local file a URI names; empty when it names none.
std::string uri_extension(std::string_view uri);

// The document's records in document order, by the extractor its URI calls
// for; empty for a document that is neither Python nor a template. Builds the
// keyword map from `config.extra_keywords`. Never fails.
std::vector<ExtractedCall> extract_document(std::string_view text, std::string_view uri, const Config& config);

// The URI names a local file with the extension "po" or "pot".
bool is_catalog_document(std::string_view uri);

// The URI names a local file called "pyproject.toml" or "babel.cfg": the
// configuration files pybabel reads too ("vorlane.toml" holds only our own
// settings).
bool is_config_document(std::string_view uri);

}  // namespace vorlane
