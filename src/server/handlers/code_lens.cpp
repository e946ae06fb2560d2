/*
 * Places code lenses for an open document and resolves them later. Catalog lenses come from the
 * index entries of the catalog's own file, source lenses from the document's extracted calls. Both
 * are returned as JSON text without commands. On resolve, the lens data is read back; for a source
 * lens, the calls of every open non-catalog document are gathered. The title is computed under the
 * index read lock, and the find-references command is added with the serialized key.
 */
#include "server/handlers/code_lens.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "features/code_lens.h"
#include "server/open_documents.h"
#include "server/positions.h"
#include "util/json_repeats.h"

namespace vorlane {

namespace {

// The lenses as JSON text, members in name order: a catalog of thousands of
// messages gets thousands of lenses, so the list around each lens's data is
// written directly, each lens's data by append_lens_data_json.
std::string lenses_text(const std::vector<PlacedLens>& lenses, const PositionEncoder& encoder) {
    // No lenses gives null, not an empty array.
    if (lenses.empty()) return "null";
    std::string out = "[";
    for (const PlacedLens& lens : lenses) {
        // out holds only "[" until the first lens is written, so a comma goes before every lens
        // except the first.
        if (out.size() > 1) out += ',';
        const Range range = encoder.to_lsp_range(lens.range);
        // Members are written in name order: data, then range, with end before start.
        out += R"({"data":)";
        append_lens_data_json(out, lens.data);
        out += R"(,"range":{"end":)";
        append_json(out, range.end);
        out += R"(,"start":)";
        append_json(out, range.start);
        out += "}}";
    }
    out += ']';
    return out;
}

}  // namespace

JsonText handle_code_lens(const Server& server, const TextDocumentParams& params) {
    const ServerState& state = *server.state;
    const auto snapshot = open_snapshot(state, params.uri);
    if (!snapshot) return "null";
    const std::string& text = snapshot->text().text();
    const PositionEncoder encoder(text, state.utf8_positions);
    if (snapshot->is_catalog()) {
        auto index = state.index.read();
        return lenses_text(catalog_code_lenses(text, entries_in_catalog_file(*index, *snapshot->path())), encoder);
    }
    std::shared_ptr<const std::vector<ExtractedCall>> calls;
    {
        auto config = state.config.read();
        // The config lock is held only while the calls are fetched; the shared pointer keeps them
        // alive afterwards.
        calls = snapshot->calls(*config);
    }
    std::vector<PlacedLens> lenses;
    for (const ExtractedCall& call : *calls) {
        if (auto lens = source_code_lens(call)) lenses.push_back(std::move(*lens));
    }
    return lenses_text(lenses, encoder);
}

nlohmann::json handle_code_lens_resolve(const Server& server, const LensToResolve& params,
                                        const std::vector<std::string>& repeated_members) {
    const ServerState& state = *server.state;
    const nlohmann::json& lens = params.lens;
    const auto data = lens.find("data");
    // A lens without data, or with null data, comes back unchanged.
    if (data == lens.end() || data->is_null()) return lens;
    // The decoded data keeps only the last of a repeated member's values.
    const bool repeats = std::any_of(repeated_members.begin(), repeated_members.end(),
                                     [](const std::string& pointer) { return json_pointer_within(pointer, "/data"); });
    // If any repeated member lies within /data, the decoded data could differ from what the client
    // sent, so the lens is returned unresolved.
    if (repeats) return lens;
    const Result<LensData> read = lens_data_from_json(*data);
    if (!read) return lens;

    std::vector<ExtractedCall> open_calls;
    // Only source lenses collect calls from the open documents; every other kind passes an empty
    // list.
    if (read->kind == LensKind::Source) {
        const auto snapshots = open_snapshots(state);
        auto config = state.config.read();
        for (const auto& snapshot : snapshots) {
            if (snapshot->is_catalog()) continue;
            const auto calls = snapshot->calls(*config);
            open_calls.insert(open_calls.end(), calls->begin(), calls->end());
        }
    }
    std::string title;
    {
        auto index = state.index.read();
        title = code_lens_title(*read, *index, open_calls);
    }
    nlohmann::json resolved = lens;
    // The single argument is the serialized key, so the find-references command receives the
    // message key the lens stands for.
    resolved["command"] = {{"title", std::move(title)},
                           {"command", kFindReferencesCommand},
                           {"arguments", nlohmann::json::array({read->key.serialize()})}};
    return resolved;
}

}  // namespace vorlane
