#pragma once
// Text synchronisation: textDocument/didOpen, didChange, didSave and
// didClose. One document's notifications take effect one at a time in
// arrival order (each takes its place in the document's FIFO mutex on the
// dispatcher, in arrival order); different documents proceed in parallel.
// didOpen and didChange do their work on the task executor; didSave and
// didClose work inline.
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

// The work of each notification once the document's mutex is held (the
// caller holds it). didOpen stores the document and publishes its lint;
// didChange applies the changes (positions read with `utf8_positions` as it
// was when the notification arrived) and publishes, or fires the rebuild
// trigger for a catalog; didSave replaces the text when it carries one and
// does the same; didClose forgets the document.
void did_open_work(const Server& server, const DidOpenParams& params);
void did_change_work(const Server& server, const DidChangeParams& params, bool utf8_positions);
void did_save_work(const Server& server, const DidSaveParams& params);
void did_close_work(const Server& server, const DidCloseParams& params);

// The notification handlers, called on the dispatcher in arrival order.
// didOpen and didChange take the document's place in its FIFO mutex and do
// their work on the task executor; didSave and didClose work inline.
void on_did_open(const Server& server, const DidOpenParams& params);
void on_did_change(const Server& server, const DidChangeParams& params);
void on_did_save(const Server& server, const DidSaveParams& params);
void on_did_close(const Server& server, const DidCloseParams& params);

}  // namespace vorlane
