#pragma once
// The text of an open document, for the handlers that read it.
#include <optional>
#include <string>

#include "server/server_state.h"

namespace vorlane {

// A copy of an open document's text; none when it is not open. The map entry
// is held only for the copy.
std::optional<std::string> open_document_text(const ServerState& state, const std::string& uri);

}  // namespace vorlane
