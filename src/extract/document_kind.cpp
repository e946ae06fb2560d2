#include "extract/document_kind.h"

#include "extract/jinja_extractor.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "util/path_key.h"
#include "util/uri.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// The last component's name; "a/b/" and "a/b/." name "b", as the URI's
// trailing separators say nothing about the file.
std::string file_name(const std::filesystem::path& path) { return normalize_components(path).filename().string(); }

}  // namespace

std::string file_extension(const std::filesystem::path& path) {
    const std::string name = file_name(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot + 1);
    if (!is_valid_utf8(extension)) return {};
    return extension;
}

std::string uri_extension(std::string_view uri) {
    const auto path = uri_to_path(uri);
    return path ? file_extension(*path) : std::string();
}

std::optional<SourceKind> source_kind(std::string_view extension, const std::vector<std::string>& jinja_extensions) {
    if (extension == "py") return SourceKind::Python;
    for (const std::string& entry : jinja_extensions) {
        const std::size_t first = entry.find_first_not_of('.');
        const std::string_view bare =
            first == std::string::npos ? std::string_view() : std::string_view(entry).substr(first);
        if (bare == extension) return SourceKind::Jinja;
    }
    return std::nullopt;
}

std::vector<ExtractedCall> extract_document(std::string_view text, std::string_view uri, const Config& config) {
    const auto kind = source_kind(uri_extension(uri), config.jinja_extensions);
    if (!kind) return {};
    const KeywordMap keywords = build_keyword_map(config.extra_keywords);
    return *kind == SourceKind::Python ? extract_python(text, keywords) : extract_jinja(text, keywords);
}

bool is_catalog_document(std::string_view uri) {
    const std::string extension = uri_extension(uri);
    return extension == "po" || extension == "pot";
}

bool is_config_document(std::string_view uri) {
    const auto path = uri_to_path(uri);
    if (!path) return false;
    const std::string name = file_name(*path);
    return name == "pyproject.toml" || name == "babel.cfg";
}

}  // namespace vorlane
