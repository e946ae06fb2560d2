#pragma once
// Questions other parts of the server ask about the open documents. Each
// walks `open_documents` one entry at a time and copies what it needs; no
// entry is held across a wait.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/open_document.h"
#include "server/server_state.h"

namespace vorlane {

// True when some open document's URI converts to a file path equal to `path`
// (compared component by component).
bool is_open_document_path(const ServerState& state, const std::filesystem::path& path);

// (URI, whole text) of an open document that is not a catalog; none for a catalog.
std::optional<std::pair<std::string, std::string>> open_source_text(const std::string& uri,
                                                                    const OpenDocument& document);

// open_source_text over every open document (in no defined order).
std::vector<std::pair<std::string, std::string>> open_source_texts(const ServerState& state);

// The editor's text of the first open document whose URI names `path`.
std::optional<std::string> open_text_for_path(const ServerState& state, const std::filesystem::path& path);

}  // namespace vorlane
