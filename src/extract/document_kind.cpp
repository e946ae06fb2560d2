/*
 * Tells documents apart by the local file name their URI names. The extension picks Python,
 * template or catalog handling, and the file name picks the configuration files. A URI that names
 * no local file gets an empty extension.
 */
#include "extract/document_kind.h"

#include "extract/jinja_extractor.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "util/path_key.h"
#include "util/uri.h"
#include "util/utf8.h"

namespace vorlane {

std::string uri_extension(std::string_view uri) {
    const auto path = uri_to_path(uri);
    return path ? file_extension(*path) : std::string();
}

std::vector<ExtractedCall> extract_document(std::string_view text, std::string_view uri, const Config& config) {
    const auto kind = source_kind(uri_extension(uri), config.jinja_extensions);
    if (!kind) return {};
    const KeywordMap keywords = build_keyword_map(config.extra_keywords);
    // A Python kind goes to extract_python, and every other kind source_kind returns goes to the
    // template extractor.
    return *kind == SourceKind::Python ? extract_python(text, keywords) : extract_jinja(text, keywords);
}

bool is_catalog_document(std::string_view uri) { return is_catalog_extension(uri_extension(uri)); }

bool is_config_document(std::string_view uri) {
    const auto path = uri_to_path(uri);
    if (!path) return false;
    const auto kind = config_file_kind(normalize_components(*path).filename().string());
    return kind == ConfigFileKind::Pyproject || kind == ConfigFileKind::BabelCfg;
}

}  // namespace vorlane
