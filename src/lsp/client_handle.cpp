/*
 * Forwards each call of a ClientHandle to its shared ClientChannel, so every copy of a handle
 * reaches the same channel. The channel's default text methods turn text back into a tree:
 * send_publish_text ignores the uri and sends publishDiagnostics as an ordinary notification, and
 * send_notification_text parses the params with nlohmann::json and hands the result to
 * send_notification.
 */
#include "lsp/client_handle.h"

#include <nlohmann/json.hpp>

namespace vorlane::lsp {

void ClientHandle::notify(std::string_view method, const nlohmann::json& params) const {
    channel_->send_notification(method, params);
}

void ClientHandle::notify_text(std::string_view method, std::string params_text) const {
    channel_->send_notification_text(method, std::move(params_text));
}

void ClientHandle::publish_diagnostics_text(std::string uri, std::string params_text) const {
    channel_->send_publish_text(std::move(uri), std::move(params_text));
}

void ClientChannel::send_publish_text(std::string, std::string params_text) {
    send_notification_text("textDocument/publishDiagnostics", std::move(params_text));
}

void ClientChannel::send_notification_text(std::string_view method, std::string params_text) {
    send_notification(method, nlohmann::json::parse(params_text));
}

void ClientHandle::wait_for_output() const { channel_->wait_for_output(); }

ClientResult ClientHandle::request(std::string_view method, const nlohmann::json& params) const {
    return channel_->send_request(method, params);
}

}  // namespace vorlane::lsp
