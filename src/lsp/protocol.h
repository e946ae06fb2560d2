#pragma once
// The params and results of every method the server answers, with their JSON
// forms: what the client sends, decoded once, before a handler sees it. The
// small value types they are made of (positions, ranges, content changes)
// are lsp/lsp_types.h, which stays light for the code that needs only them.
//
// Decoding reads only the members the server uses and ignores the rest; a
// member that is missing or has the wrong type throws nlohmann::json
// exceptions, which the binder (lsp/typed_handlers.h) turns into "Invalid
// params". Includes the full JSON library: two params keep client JSON whole.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lsp/lsp_types.h"

namespace vorlane {

// ---------------------------------------------------------------- params

// Params that are not read (initialized, shutdown): anything decodes.
struct NoParams {};

// A document and a place in it: hover, completion, definition, references,
// prepareRename.
struct TextDocumentPositionParams {
    std::string uri;
    Position position;
};

// A document and a range in it: inlayHint.
struct TextDocumentRangeParams {
    std::string uri;
    Range range;
};

// A whole document: codeLens, documentLink, documentSymbol.
struct TextDocumentParams {
    std::string uri;
};

struct RenameParams {
    std::string uri;
    Position position;
    std::string new_name;
};

struct CodeActionParams {
    std::string uri;
    Range range;
    // The code of each context diagnostic; none when it has no text code.
    std::vector<std::optional<std::string>> diagnostic_codes;
};

// The CodeLens a client sends to codeLens/resolve, kept whole: the answer
// returns its members as they came. Decoding checks that it is an object with
// a range.
struct LensToResolve {
    nlohmann::json lens;
};

struct WorkspaceSymbolParams {
    std::string query;
};

struct ExecuteCommandParams {
    std::string command;
    // The arguments when they are an array; an empty array otherwise.
    nlohmann::json arguments = nlohmann::json::array();
};

struct DidOpenParams {
    std::string uri;
    std::string text;
    std::int32_t version = 0;
};

struct DidChangeParams {
    std::string uri;
    std::int32_t version = 0;
    std::vector<ContentChange> content_changes;
};

struct DidSaveParams {
    std::string uri;
    std::optional<std::string> text;
};

struct DidCloseParams {
    std::string uri;
};

enum class FileChangeType { Created = 1, Changed = 2, Deleted = 3 };

struct FileEvent {
    std::string uri;
    int type = 0;  // a FileChangeType value as the client sent it
};

struct DidChangeWatchedFilesParams {
    std::vector<FileEvent> changes;
};

struct WorkspaceFolder {
    std::string uri;
    std::string name;
};

// The parts of the protocol's InitializeParams the server reads; everything
// else is ignored. Paths name the members under `capabilities`.
struct InitializeParams {
    std::optional<std::vector<std::string>> position_encodings;  // general.positionEncodings
    std::optional<bool> watched_files_dynamic_registration;  // workspace.didChangeWatchedFiles.dynamicRegistration
    std::optional<bool> inlay_hint_refresh_support;  // workspace.inlayHint.refreshSupport
    std::optional<bool> code_lens_refresh_support;  // workspace.codeLens.refreshSupport
    std::optional<std::vector<WorkspaceFolder>> workspace_folders;  // workspaceFolders
    std::optional<std::string> root_uri;  // rootUri; none when absent or null
    std::optional<std::string> root_path;  // rootPath (a plain path); none when absent or null
};

void from_json(const nlohmann::json& j, NoParams& params);
void from_json(const nlohmann::json& j, TextDocumentPositionParams& params);
void from_json(const nlohmann::json& j, TextDocumentRangeParams& params);
void from_json(const nlohmann::json& j, TextDocumentParams& params);
void from_json(const nlohmann::json& j, RenameParams& params);
void from_json(const nlohmann::json& j, CodeActionParams& params);
void from_json(const nlohmann::json& j, LensToResolve& params);
void from_json(const nlohmann::json& j, WorkspaceSymbolParams& params);
void from_json(const nlohmann::json& j, ExecuteCommandParams& params);
void from_json(const nlohmann::json& j, DidOpenParams& params);
void from_json(const nlohmann::json& j, DidChangeParams& params);
void from_json(const nlohmann::json& j, DidSaveParams& params);
void from_json(const nlohmann::json& j, DidCloseParams& params);
void from_json(const nlohmann::json& j, DidChangeWatchedFilesParams& params);
void from_json(const nlohmann::json& j, InitializeParams& params);

// ---------------------------------------------------------------- results

// A result the handler wrote as JSON text itself (answers of thousands of
// items are written straight to text rather than built as a JSON tree); it is
// sent as it is, so it must be valid JSON ("null" for none). Converts from a
// string so that a handler can return its text directly.
struct JsonText {
    JsonText(std::string json_text) : text(std::move(json_text)) {}
    JsonText(const char* json_text) : text(json_text) {}
    std::string text;
};

}  // namespace vorlane
