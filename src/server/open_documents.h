#pragma once
// Questions other parts of the server ask about the open documents. Each
// reads `open_documents` one entry at a time and copies the snapshot pointer
// it needs; no entry is held across a wait. Paths and kinds come from the
// snapshots, where the URI was decoded once at didOpen.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/open_document.h"
#include "server/server_state.h"

namespace vorlane {

// The current snapshot of the open document `uri`; null when it is not open.
std::shared_ptr<const DocumentSnapshot> open_snapshot(const ServerState& state, const std::string& uri);

// The snapshot a request about `uri` reads: the open document's, or for a
// catalog that is not open an empty one (generation 0), since the index
// still holds its entries, which is all a catalog's hover and references
// read. Null for anything else that is not open.
std::shared_ptr<const DocumentSnapshot> request_snapshot(const ServerState& state, const std::string& uri);

// The current snapshot of every open document (in no defined order).
std::vector<std::shared_ptr<const DocumentSnapshot>> open_snapshots(const ServerState& state);

// True when some open document's URI names a file path equal to `path`
// (compared component by component).
bool is_open_document_path(const ServerState& state, const std::filesystem::path& path);

// (URI, whole text) of every open document that is not a catalog (in no
// defined order).
std::vector<std::pair<std::string, std::string>> open_source_texts(const ServerState& state);

// The editor's text of the first open document whose URI names `path`.
std::optional<std::string> open_text_for_path(const ServerState& state, const std::filesystem::path& path);

}  // namespace vorlane
