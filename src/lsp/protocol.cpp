/*
 * Decodes the params of each handled method from JSON into the structs of lsp/protocol.h. Required
 * members are read with at and get, so a missing member or a wrong type throws the JSON library's
 * exceptions for the caller to handle. Optional members are read with find or find_path, where
 * absent and null both mean unset. Several decoders start from a fresh value so nothing from an
 * earlier decode remains.
 */
#include "lsp/protocol.h"

#include <initializer_list>

namespace vorlane {

namespace {

using nlohmann::json;

// Throws when textDocument or uri is missing, or uri is not a string.
std::string document_uri(const json& j) { return j.at("textDocument").at("uri").get<std::string>(); }

// The member at the end of `path`, or nullptr when an object or member on
// the way is missing or null. A member that is there but no object is a
// decoding error.
const json* find_path(const json& root, std::initializer_list<const char*> path) {
    const json* node = &root;
    for (const char* name : path) {
        // Example: for {"general": null} and the path general, positionEncodings, "general" is
        // null at the test on its member, so the result is nullptr; for {"general": 5} the next
        // step finds no object and throws.
        if (node->is_null()) return nullptr;
        if (!node->is_object()) {
            throw json::type_error::create(302, std::string("expected an object before \"") + name + "\"", node);
        }
        auto it = node->find(name);
        if (it == node->end() || it->is_null()) return nullptr;
        node = &*it;
    }
    return node;
}

std::optional<bool> read_bool(const json& root, std::initializer_list<const char*> path) {
    const json* value = find_path(root, path);
    if (value == nullptr) return std::nullopt;
    // A member that is there but no boolean, such as the string "true", throws.
    return value->get<bool>();
}

}  // namespace

void from_json(const json&, NoParams&) {}

void from_json(const json& j, TextDocumentPositionParams& params) {
    params.uri = document_uri(j);
    params.position = j.at("position").get<Position>();
}

void from_json(const json& j, TextDocumentRangeParams& params) {
    params.uri = document_uri(j);
    params.range = j.at("range").get<Range>();
}

void from_json(const json& j, TextDocumentParams& params) { params.uri = document_uri(j); }

void from_json(const json& j, RenameParams& params) {
    params.uri = document_uri(j);
    params.position = j.at("position").get<Position>();
    params.new_name = j.at("newName").get<std::string>();
}

void from_json(const json& j, CodeActionParams& params) {
    // Reset because diagnostic_codes is appended to below.
    params = CodeActionParams{};
    params.uri = document_uri(j);
    params.range = j.at("range").get<Range>();
    const json& context = j.at("context");
    // A missing or non-array diagnostics leaves the list empty rather than failing.
    if (auto diagnostics = context.find("diagnostics"); diagnostics != context.end() && diagnostics->is_array()) {
        for (const json& diagnostic : *diagnostics) {
            auto code = diagnostic.is_object() ? diagnostic.find("code") : diagnostic.end();
            // Every diagnostic adds one entry, nullopt when it is no object or its code is no
            // string (a numeric code such as 42 too), so the codes keep the diagnostics' indexes.
            if (diagnostic.is_object() && code != diagnostic.end() && code->is_string()) {
                params.diagnostic_codes.emplace_back(code->get<std::string>());
            } else {
                params.diagnostic_codes.emplace_back(std::nullopt);
            }
        }
    }
}

void from_json(const json& j, LensToResolve& params) {
    (void)j.at("range").get<Range>();
    params.lens = j;
}

void from_json(const json& j, WorkspaceSymbolParams& params) { params.query = j.at("query").get<std::string>(); }

void from_json(const json& j, ExecuteCommandParams& params) {
    params = ExecuteCommandParams{};
    params.command = j.at("command").get<std::string>();
    // Arguments that are absent or not an array leave the list empty.
    if (auto arguments = j.find("arguments"); arguments != j.end() && arguments->is_array()) {
        params.arguments = *arguments;
    }
}

void from_json(const json& j, DidOpenParams& params) {
    const json& document = j.at("textDocument");
    params.uri = document.at("uri").get<std::string>();
    params.text = document.at("text").get<std::string>();
    params.version = document.at("version").get<std::int32_t>();
}

void from_json(const json& j, DidChangeParams& params) {
    const json& document = j.at("textDocument");
    params.uri = document.at("uri").get<std::string>();
    params.version = document.at("version").get<std::int32_t>();
    // Each entry goes through the ContentChange decoder, where a missing range means a full
    // replacement.
    params.content_changes = j.at("contentChanges").get<std::vector<ContentChange>>();
}

void from_json(const json& j, DidSaveParams& params) {
    params.uri = document_uri(j);
    params.text.reset();
    // Text is set only when present and not null.
    if (auto text = j.find("text"); text != j.end() && !text->is_null()) params.text = text->get<std::string>();
}

void from_json(const json& j, DidCloseParams& params) { params.uri = document_uri(j); }

void from_json(const json& j, DidChangeWatchedFilesParams& params) {
    // Cleared because the loop appends.
    params.changes.clear();
    for (const json& change : j.at("changes")) {
        params.changes.push_back(FileEvent{change.at("uri").get<std::string>(), change.at("type").get<int>()});
    }
}

void from_json(const json& j, InitializeParams& params) {
    // Checked first, so a non-object is refused with a message naming the type before anything is
    // read.
    if (!j.is_object()) throw json::type_error::create(302, "InitializeParams must be an object", &j);
    const json& capabilities = j.at("capabilities");
    if (!capabilities.is_object()) throw json::type_error::create(302, "capabilities must be an object", &capabilities);

    // Reset only after both checks pass.
    params = InitializeParams{};
    // An absent or null general or positionEncodings leaves the default; a general that is there
    // but no object throws.
    if (const json* encodings = find_path(capabilities, {"general", "positionEncodings"})) {
        params.position_encodings = encodings->get<std::vector<std::string>>();
    }
    // Each flag stays nullopt when any step of its path is missing, so unset can be told apart
    // from false.
    params.watched_files_dynamic_registration =
        read_bool(capabilities, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"});
    params.inlay_hint_refresh_support = read_bool(capabilities, {"workspace", "inlayHint", "refreshSupport"});
    params.code_lens_refresh_support = read_bool(capabilities, {"workspace", "codeLens", "refreshSupport"});

    if (auto folders = j.find("workspaceFolders"); folders != j.end() && !folders->is_null()) {
        std::vector<WorkspaceFolder> decoded;
        // Null was handled above; any other non-array value makes get_ref throw.
        for (const json& folder : folders->get_ref<const json::array_t&>()) {
            WorkspaceFolder item;
            item.uri = folder.at("uri").get<std::string>();
            // A name that is present but null throws, since get of a string from null fails.
            if (auto name = folder.find("name"); name != folder.end()) item.name = name->get<std::string>();
            decoded.push_back(std::move(item));
        }
        // Assigned only once every folder has been decoded.
        params.workspace_folders = std::move(decoded);
    }
    // rootUri and rootPath are read independently; null counts as absent for each.
    if (auto uri = j.find("rootUri"); uri != j.end() && !uri->is_null()) params.root_uri = uri->get<std::string>();
    if (auto path = j.find("rootPath"); path != j.end() && !path->is_null()) {
        params.root_path = path->get<std::string>();
    }
}

}  // namespace vorlane
