#pragma once
// textDocument/codeLens and codeLens/resolve: lenses placed with their data,
// then titled and given the client's find-references command on resolve.
// (Includes the full JSON library: the lens to resolve is kept as JSON.)
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "server/handlers/cursor_params.h"
#include "server/server.h"

namespace vorlane {

// The CodeLens a client sends to codeLens/resolve, kept whole: the answer
// returns its members as they came. Decoding checks that it is an object with
// a range.
struct LensToResolve {
    nlohmann::json lens;
};

void from_json(const nlohmann::json& j, LensToResolve& params);

// As JSON text: an array of CodeLens without commands, or null (not open, no
// lens). The lens data's JSON is the one lens_data_to_json writes.
std::string handle_code_lens(const Server& server, const DocumentParams& params);

// The lens with its command added; unchanged when it has no data, or data
// that is no readable lens record. `repeated_members` are the JSON pointers,
// relative to the lens, of objects that named a member twice: such data is
// refused too.
nlohmann::json handle_code_lens_resolve(const Server& server, const LensToResolve& params,
                                        const std::vector<std::string>& repeated_members);

}  // namespace vorlane
