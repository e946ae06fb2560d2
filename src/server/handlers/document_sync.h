#pragma once
// Text synchronisation: textDocument/didOpen, didChange, didSave and
// didClose. Every notification takes effect on the dispatcher, in arrival
// order; lints follow on the CPU pool, one document's in order.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/positions.h"
#include "server/server.h"

namespace vorlane {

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

void from_json(const nlohmann::json& j, ContentChange& change);
void from_json(const nlohmann::json& j, DidOpenParams& params);
void from_json(const nlohmann::json& j, DidChangeParams& params);
void from_json(const nlohmann::json& j, DidSaveParams& params);
void from_json(const nlohmann::json& j, DidCloseParams& params);

// The notification handlers, called on the dispatcher in arrival order. Each
// applies its change to the stored text at once (so no change ever waits for
// a thread, and none is lost when the executor is busy) and leaves the lint
// to the document's queue (server/document_lint.h). didOpen stores the
// document; didChange applies the changes, positions read in the negotiated
// encoding; didSave replaces the text when it carries one; a change of a
// catalog fires the rebuild trigger instead of a lint; didClose forgets the
// document. A didChange for a document that is not open publishes an empty
// list.
void on_did_open(const Server& server, const DidOpenParams& params);
void on_did_change(const Server& server, const DidChangeParams& params);
void on_did_save(const Server& server, const DidSaveParams& params);
void on_did_close(const Server& server, const DidCloseParams& params);

}  // namespace vorlane
