/*
 * Answers queries about the open documents by copying snapshot pointers out of `open_documents`.
 * Each query goes through open_snapshot, which reads one entry and keeps only its shared pointer.
 * The path and text queries scan the list from open_snapshots linearly and compare PathKeys.
 */
#include "server/open_documents.h"

namespace vorlane {

std::shared_ptr<const DocumentSnapshot> open_snapshot(const ServerState& state, const std::string& uri) {
    auto snapshot = state.open_documents.read(uri, [](const OpenDocument& document) { return document.snapshot; });
    // An empty optional means no entry for `uri`, which becomes null.
    return snapshot ? std::move(*snapshot) : nullptr;
}

std::shared_ptr<const DocumentSnapshot> request_snapshot(const ServerState& state, const std::string& uri) {
    if (auto snapshot = open_snapshot(state, uri)) return snapshot;
    // An empty text, never stored; only a catalog URI keeps it, since its entries come from the
    // index.
    auto closed = DocumentSnapshot::open(uri, TextBuffer(), 0);
    return closed->is_catalog() ? closed : nullptr;
}

std::vector<std::shared_ptr<const DocumentSnapshot>> open_snapshots(const ServerState& state) {
    std::vector<std::shared_ptr<const DocumentSnapshot>> snapshots;
    // The keys are taken first and each entry is read afterwards, so a document closed in between
    // yields null and is skipped.
    for (const std::string& uri : state.open_documents.keys()) {
        if (auto snapshot = open_snapshot(state, uri)) snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

bool is_open_document_path(const ServerState& state, const std::filesystem::path& path) {
    const PathKey key(path);
    for (const auto& snapshot : open_snapshots(state)) {
        if (snapshot->path_key() == key) return true;
    }
    return false;
}

std::vector<std::pair<std::string, std::string>> open_source_texts(const ServerState& state) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& snapshot : open_snapshots(state)) {
        if (!snapshot->is_catalog()) texts.emplace_back(snapshot->uri(), snapshot->text().text());
    }
    return texts;
}

std::optional<std::string> open_text_for_path(const ServerState& state, const std::filesystem::path& path) {
    const PathKey key(path);
    for (const auto& snapshot : open_snapshots(state)) {
        // The snapshots come in no defined order, so with two open URIs naming one path, either
        // text may come back.
        if (snapshot->path_key() == key) return snapshot->text().text();
    }
    return std::nullopt;
}

}  // namespace vorlane
