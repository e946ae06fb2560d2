#include "server/open_documents.h"

#include "server/catalog_paths.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace vorlane {

namespace {

bool is_catalog_uri(const std::string& uri) {
    auto path = uri_to_path(uri);
    return path && is_catalog_path(*path);
}

}  // namespace

bool is_open_document_path(const ServerState& state, const std::filesystem::path& path) {
    const PathKey key(path);
    for (const std::string& uri : state.open_documents.keys()) {
        auto open_path = uri_to_path(uri);
        if (open_path && PathKey(*open_path) == key) return true;
    }
    return false;
}

std::optional<std::pair<std::string, std::string>> open_source_text(const std::string& uri,
                                                                    const OpenDocument& document) {
    if (is_catalog_uri(uri)) return std::nullopt;
    return std::make_pair(uri, document.text.text());
}

std::vector<std::pair<std::string, std::string>> open_source_texts(const ServerState& state) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const std::string& uri : state.open_documents.keys()) {
        auto text = state.open_documents.read(
            uri, [&](const OpenDocument& document) { return open_source_text(uri, document); });
        if (text && *text) texts.push_back(std::move(**text));
    }
    return texts;
}

std::optional<std::string> open_text_for_path(const ServerState& state, const std::filesystem::path& path) {
    const PathKey key(path);
    for (const std::string& uri : state.open_documents.keys()) {
        auto open_path = uri_to_path(uri);
        if (!open_path || PathKey(*open_path) != key) continue;
        auto text = state.open_documents.read(uri, [](const OpenDocument& document) { return document.text.text(); });
        if (text) return text;
    }
    return std::nullopt;
}

}  // namespace vorlane
