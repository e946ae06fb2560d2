#pragma once
// textDocument/documentLink: the "#:" references of an open catalog as links
// to the files they name.
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "server/server.h"

namespace vorlane {

struct DocumentLinkParams {
    std::string uri;
};

void from_json(const nlohmann::json& j, DocumentLinkParams& params);

// The links, or null when the document is not an open catalog or no
// reference resolves.
nlohmann::json handle_document_link(const Server& server, const DocumentLinkParams& params);

}  // namespace vorlane
