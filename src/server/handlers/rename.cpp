#include "server/handlers/rename.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

#include "catalog/catalog_index.h"
#include "features/message_at_cursor.h"
#include "features/rename/call_literal.h"
#include "features/rename/rename_msgid.h"
#include "server/blocking_job.h"
#include "server/cursor_document.h"
#include "server/open_documents.h"
#include "server/positions.h"
#include "server/source_documents.h"
#include "server/unloadable_catalogs.h"
#include "util/file_io.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace vorlane {

namespace {

using nlohmann::json;

// What the cursor stands on: the msgid's range in the snapshot's text, its
// message, and, for a call, how a typed name is read.
struct RenameTarget {
    std::shared_ptr<const DocumentSnapshot> snapshot;  // whose text `message.range` counts in
    MessageAtCursor message;
};

std::optional<RenameTarget> rename_target(const ServerState& state, const std::string& uri, const Position& position) {
    auto snapshot = open_snapshot(state, uri);
    if (!snapshot) return std::nullopt;
    const BytePosition cursor = to_byte_position(snapshot->text(), position, state.utf8_positions);
    std::optional<MessageAtCursor> message;
    {
        auto config = state.config.read();
        auto index = state.index.read();
        const CursorInputs inputs(snapshot, *config, *index);
        message = message_at_cursor(inputs.document(), cursor, CatalogReach::MsgidText);
    }
    if (!message || !message->range) return std::nullopt;
    return RenameTarget{std::move(snapshot), std::move(*message)};
}

// The text of every catalog the rename edits, each read once: an open
// catalog's editor text (its edits then go to the URI the client opened it
// by), else the file on disk. Call with `index` held.
CatalogTexts read_catalog_texts(const Server& server, const std::vector<const CatalogEntry*>& entries) {
    const ServerState& state = *server.state;
    // Open documents by path, for catalogs the client names its own way.
    std::unordered_map<PathKey, std::shared_ptr<const DocumentSnapshot>> open_catalogs;
    for (auto& snapshot : open_snapshots(state)) {
        if (snapshot->is_catalog()) open_catalogs.emplace(*snapshot->path_key(), std::move(snapshot));
    }
    CatalogTexts texts;
    std::vector<std::filesystem::path> to_read;
    for (const CatalogEntry* entry : entries) {
        PathKey key(entry->path.get());
        if (texts.contains(key)) continue;
        CatalogText& text = texts[key];
        if (auto open = open_catalogs.find(key); open != open_catalogs.end()) {
            text.uri = open->second->uri();
            text.text = open->second->text().text();
            continue;
        }
        text.uri = path_to_uri(entry->path.get()).value_or(std::string());
        to_read.push_back(entry->path.get());
    }
    auto read = run_blocking_job([&] {
        std::vector<std::optional<std::string>> contents;
        for (const std::filesystem::path& path : to_read) {
            auto content = read_file(path);
            contents.push_back(content ? std::optional<std::string>(std::move(*content)) : std::nullopt);
        }
        return contents;
    });
    if (read) {
        for (std::size_t i = 0; i < to_read.size(); ++i) texts[PathKey(to_read[i])].text = std::move((*read)[i]);
    }
    return texts;
}

lsp::ResponseError refused(std::string message) {
    return lsp::ResponseError{lsp::error_code::kInvalidParams, std::move(message)};
}

// The fault of the open catalog at `uri` when its text cannot be loaded: the
// index holds none of what the editor shows there, so a cursor in it finds no
// message, and answering null would leave the user without a word.
std::optional<CatalogLoadError> unloadable_open_catalog(const ServerState& state, const std::string& uri) {
    const std::shared_ptr<const DocumentSnapshot> snapshot = open_snapshot(state, uri);
    if (!snapshot || !snapshot->is_catalog()) return std::nullopt;
    return snapshot->load_error();
}

}  // namespace

Result<json, lsp::ResponseError> handle_prepare_rename(const Server& server, const TextDocumentPositionParams& params) {
    using Answer = Result<json, lsp::ResponseError>;
    // Editors ask this first and stop at null: the refusal rename would give
    // is given here already.
    if (const std::optional<CatalogLoadError> fault = unloadable_open_catalog(*server.state, params.uri)) {
        return Answer::err(refused(unloadable_catalog_refusal(*fault)));
    }
    const auto target = rename_target(*server.state, params.uri, params.position);
    if (!target) return Answer::ok(nullptr);
    return Answer::ok(
        json(to_lsp_range(target->snapshot->text().text(), *target->message.range, server.state->utf8_positions)));
}

Result<json, lsp::ResponseError> handle_rename(const Server& server, const RenameParams& params) {
    using Answer = Result<json, lsp::ResponseError>;
    const ServerState& state = *server.state;
    if (const std::optional<CatalogLoadError> fault = unloadable_open_catalog(state, params.uri)) {
        return Answer::err(refused(unloadable_catalog_refusal(*fault)));
    }
    const auto target = rename_target(state, params.uri, params.position);
    if (!target) return Answer::ok(nullptr);
    // A catalog that cannot be loaded may hold the message as well: the
    // rename would pass it over. Nothing is edited until it loads.
    if (const std::optional<CatalogLoadError> unloadable = first_unloadable_catalog(state)) {
        return Answer::err(refused(unloadable_catalog_refusal(*unloadable)));
    }
    const std::optional<SourceKind>& literal_kind = target->message.literal_kind;
    const std::string new_msgid = literal_kind ? decode_new_name(params.new_name, *literal_kind) : params.new_name;

    const std::vector<SourceDocument> sources = gather_source_documents(server);
    Result<std::vector<DocumentEdits>, RenameRefusal> renamed =
        Result<std::vector<DocumentEdits>, RenameRefusal>::ok({});
    {
        auto index = state.index.read();
        const CatalogTexts catalog_texts = read_catalog_texts(server, rename_entries(*index, target->message.key));
        renamed = rename_msgid(target->message.key, new_msgid, params.new_name, *index, catalog_texts, sources);
    }
    if (!renamed) {
        // The index is behind what is on disk or in the editor, perhaps for
        // a change no watcher reported: a new one makes the next try work.
        if (renamed.error().kind == RenameRefusalKind::ChangedSinceIndexed) fire_rebuild_trigger(state);
        return Answer::err(refused(renamed.error().message));
    }

    json changes = json::object();
    for (const DocumentEdits& document : *renamed) {
        json edits = json::array();
        std::optional<PositionEncoder> encoder;
        if (document.source) encoder.emplace(sources[*document.source].text, state.utf8_positions);
        for (const ByteTextEdit& edit : document.edits) {
            // Catalog edits start and end at column 0, the same in every encoding.
            const Range range = encoder ? encoder->to_lsp_range(edit.range) : unconverted_range(edit.range);
            edits.push_back(TextEdit{range, edit.new_text});
        }
        changes[document.uri] = std::move(edits);
    }
    return Answer::ok(json{{"changes", std::move(changes)}});
}

}  // namespace vorlane
