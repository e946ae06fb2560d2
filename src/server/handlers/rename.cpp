#include "server/handlers/rename.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

#include "catalog/catalog_index.h"
#include "extract/document_kind.h"
#include "features/call_at_cursor.h"
#include "features/code_action/catalog_lines.h"
#include "features/navigation.h"
#include "features/rename/call_literal.h"
#include "features/rename/rename_msgid.h"
#include "server/blocking_job.h"
#include "server/positions.h"
#include "server/source_documents.h"
#include "util/file_io.h"
#include "util/file_kind.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace vorlane {

namespace {

using nlohmann::json;

// What the cursor stands on: the msgid's range in the document's text, its
// message, and, for a call, how a typed name is read.
struct RenameTarget {
    ByteRange range;
    CatalogKey key;
    std::string text;  // the document's text, which `range` counts in
    // The language of a call whose msgid is a string literal: a name typed
    // as a literal of it means the literal's value. None for a catalog line
    // and a trans block, whose text is the message itself.
    std::optional<SourceKind> literal_kind;
};

std::optional<std::string> open_text(const ServerState& state, const std::string& uri) {
    return state.open_documents.read(uri, [](const OpenDocument& document) { return document.text.text(); });
}

std::optional<RenameTarget> catalog_target(const ServerState& state, const std::string& uri, const Position& position) {
    const auto path = uri_to_path(uri);
    if (!path) return std::nullopt;
    auto text = open_text(state, uri);
    if (!text) return std::nullopt;
    const CatalogLines lines = split_catalog_lines(*text);
    std::optional<CatalogMsgid> msgid;
    {
        auto index = state.index.read();
        msgid = catalog_msgid_at_line(entries_in_catalog_file(*index, *path), lines, position.line);
    }
    if (!msgid) return std::nullopt;
    return RenameTarget{msgid->range, std::move(msgid->key), std::move(*text), std::nullopt};
}

std::optional<RenameTarget> source_target(const ServerState& state, const std::string& uri, const Position& position) {
    auto text = open_text(state, uri);
    if (!text) return std::nullopt;
    std::vector<ExtractedCall> calls;
    std::optional<SourceKind> kind;
    {
        auto config = state.config.read();
        kind = source_kind(uri_extension(uri), config->jinja_extensions);
        if (kind) calls = extract_document(*text, uri, *config);
    }
    const BytePosition cursor{position.line, to_byte_column(*text, position, state.utf8_positions)};
    const ExtractedCall* call = call_at_cursor(calls, cursor);
    if (call == nullptr) return std::nullopt;
    std::optional<SourceKind> literal_kind;
    if (!is_trans_block(*call, *text, *kind)) literal_kind = kind;
    return RenameTarget{*call->msgid_range, CatalogKey{*call->msgid, call->msgctxt}, std::move(*text), literal_kind};
}

std::optional<RenameTarget> rename_target(const ServerState& state, const std::string& uri, const Position& position) {
    if (is_catalog_document(uri)) return catalog_target(state, uri, position);
    return source_target(state, uri, position);
}

// The text of every catalog the rename edits, each read once: an open
// catalog's editor text (its edits then go to the URI the client opened it
// by), else the file on disk. Call with `index` held.
CatalogTexts read_catalog_texts(const Server& server, const std::vector<const CatalogEntry*>& entries) {
    const ServerState& state = *server.state;
    // Open documents by path, for catalogs the client names its own way.
    std::unordered_map<PathKey, std::string> open_uris;
    for (const std::string& uri : state.open_documents.keys()) {
        if (!is_catalog_document(uri)) continue;
        if (auto path = uri_to_path(uri)) open_uris.emplace(PathKey(*path), uri);
    }
    CatalogTexts texts;
    std::vector<std::filesystem::path> to_read;
    for (const CatalogEntry* entry : entries) {
        PathKey key(entry->path.get());
        if (texts.contains(key)) continue;
        CatalogText& text = texts[key];
        if (auto open = open_uris.find(key); open != open_uris.end()) {
            text.uri = open->second;
            text.text = open_text(state, open->second);
            if (text.text) continue;  // closed meanwhile: read from disk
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

}  // namespace

json handle_prepare_rename(const Server& server, const TextDocumentPositionParams& params) {
    const auto target = rename_target(*server.state, params.uri, params.position);
    if (!target) return nullptr;
    return json(to_lsp_range(target->text, target->range, server.state->utf8_positions));
}

Result<json, lsp::ResponseError> handle_rename(const Server& server, const RenameParams& params) {
    using Answer = Result<json, lsp::ResponseError>;
    const ServerState& state = *server.state;
    const auto target = rename_target(state, params.uri, params.position);
    if (!target) return Answer::ok(nullptr);
    const std::string new_msgid =
        target->literal_kind ? decode_new_name(params.new_name, *target->literal_kind) : params.new_name;

    const std::vector<SourceDocument> sources = gather_source_documents(server);
    Result<std::vector<DocumentEdits>, std::string> renamed = Result<std::vector<DocumentEdits>, std::string>::ok({});
    {
        auto index = state.index.read();
        const CatalogTexts catalog_texts = read_catalog_texts(server, rename_entries(*index, target->key));
        renamed = rename_msgid(target->key, new_msgid, params.new_name, *index, catalog_texts, sources);
    }
    if (!renamed) return Answer::err(lsp::ResponseError{lsp::error_code::kInvalidParams, renamed.error()});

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
