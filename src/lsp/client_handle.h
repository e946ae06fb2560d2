#pragma once
// The server's way to talk to the editor: notifications, and requests whose
// answers it waits for. A handle is cheap to copy; every copy talks over the
// same connection, so handlers can hand it to background tasks.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "lsp/jsonrpc_types.h"
#include "util/result.h"

namespace vorlane::lsp {

// The answer to one of our requests: its result, or the error the client sent
// (or one standing for a connection that ended before the answer came).
using ClientResult = Result<nlohmann::json, ResponseError>;

// Where a ClientHandle's messages go: the connection, or a test's recorder.
class ClientChannel {
public:
    virtual ~ClientChannel() = default;
    virtual void send_notification(std::string_view method, const nlohmann::json& params) = 0;
    // Sends a notification whose params are given as JSON text, exactly as
    // dumping them would read. Large lists are written this way without a
    // document tree; this default parses the text back for channels that
    // keep trees.
    virtual void send_notification_text(std::string_view method, std::string params_text);
    // Sends textDocument/publishDiagnostics for `uri` with its params as
    // JSON text. The channel learns the document from the caller, not by
    // reading megabytes of params; this default sends it as any notification.
    virtual void send_publish_text(std::string uri, std::string params_text);
    // Sends a request under a fresh id and blocks until the client answers
    // or the connection ends.
    virtual ClientResult send_request(std::string_view method, const nlohmann::json& params) = 0;
    // Waits until what was sent before has been written out (or the
    // connection ended). Channels that write at once need not override it.
    virtual void wait_for_output() {}
};

class ClientHandle {
public:
    explicit ClientHandle(std::shared_ptr<ClientChannel> channel) : channel_(std::move(channel)) {}

    // Sends a notification; dropped when the connection has ended.
    void notify(std::string_view method, const nlohmann::json& params) const;
    // The same with the params already written as JSON text.
    void notify_text(std::string_view method, std::string params_text) const;
    // textDocument/publishDiagnostics for `uri`, its params written as JSON
    // text. A list still waiting to be written for the same document is
    // replaced by this one.
    void publish_diagnostics_text(std::string uri, std::string params_text) const;
    // Sends a request and waits for its answer. Call it from background
    // tasks, never from a notification handler: those run on the dispatcher,
    // and while it waits the input queue can fill up, which pauses the
    // reading that would bring the answer.
    ClientResult request(std::string_view method, const nlohmann::json& params) const;
    // Waits until every message sent before the call has been written to the
    // editor, or the connection ended: a sender of many large messages (the
    // rebuild's publishes) keeps one of them in memory at a time. Background
    // tasks only, as for request().
    void wait_for_output() const;

private:
    std::shared_ptr<ClientChannel> channel_;
};

}  // namespace vorlane::lsp
