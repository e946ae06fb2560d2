#include "lsp/client_handle.h"

#include <nlohmann/json.hpp>

namespace vorlane::lsp {

void ClientHandle::notify(std::string_view method, const nlohmann::json& params) const {
    channel_->send_notification(method, params);
}

ClientResult ClientHandle::request(std::string_view method, const nlohmann::json& params) const {
    return channel_->send_request(method, params);
}

}  // namespace vorlane::lsp
