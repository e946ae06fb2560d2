#pragma once
// textDocument/codeLens and codeLens/resolve: lenses placed with their data,
// then titled and given the client's find-references command on resolve.
#include <string>
#include <vector>

#include "lsp/protocol.h"
#include "server/server.h"

namespace vorlane {

// An array of CodeLens without commands, or null (not open, no lens). The
// lens data's JSON is the one lens_data_to_json writes.
JsonText handle_code_lens(const Server& server, const TextDocumentParams& params);

// The lens with its command added; unchanged when it has no data, or data
// that is no readable lens record. `repeated_members` are the JSON pointers,
// relative to the lens, of objects that named a member twice: such data is
// refused too.
nlohmann::json handle_code_lens_resolve(const Server& server, const LensToResolve& params,
                                        const std::vector<std::string>& repeated_members);

}  // namespace vorlane
