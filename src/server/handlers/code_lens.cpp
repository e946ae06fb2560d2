#include "server/handlers/code_lens.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "extract/document_kind.h"
#include "features/code_lens.h"
#include "server/open_documents.h"
#include "server/positions.h"
#include "util/json_repeats.h"
#include "util/json_text.h"
#include "util/uri.h"

namespace vorlane {

namespace {

// The lenses as JSON text, members in name order: a catalog of thousands of
// messages gets thousands of lenses, so they are written directly.
std::string lenses_text(const std::vector<PlacedLens>& lenses, const PositionEncoder& encoder) {
    if (lenses.empty()) return "null";
    std::string out = "[";
    for (const PlacedLens& lens : lenses) {
        if (out.size() > 1) out += ',';
        const Range range = encoder.to_lsp_range(lens.range);
        out += R"({"data":{"key":{"msgctxt":)";
        if (lens.data.key.msgctxt) {
            append_json_string(out, *lens.data.key.msgctxt);
        } else {
            out += "null";
        }
        out += R"(,"msgid":)";
        append_json_string(out, lens.data.key.msgid);
        out += R"(},"kind":)";
        out += lens.data.kind == LensKind::Catalog ? R"("Catalog")" : R"("Source")";
        if (lens.data.locale) {
            out += R"(,"locale":)";
            append_json_string(out, *lens.data.locale);
        }
        out += R"(},"range":{"end":)";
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
    ServerState& state = *server.state;
    const std::optional<std::string> text = open_document_text(state, params.uri);
    if (!text) return "null";
    const PositionEncoder encoder(*text, state.utf8_positions);
    if (is_catalog_document(params.uri)) {
        const auto path = uri_to_path(params.uri);
        if (!path) return "null";
        auto index = state.index.read();
        return lenses_text(catalog_code_lenses(*text, entries_in_catalog_file(*index, *path)), encoder);
    }
    std::shared_ptr<const std::vector<ExtractedCall>> calls;
    {
        auto config = state.config.read();
        calls = state.extraction_cache.calls(params.uri, *text, *config);
    }
    std::vector<PlacedLens> lenses;
    for (const ExtractedCall& call : *calls) {
        if (auto lens = source_code_lens(call)) lenses.push_back(std::move(*lens));
    }
    return lenses_text(lenses, encoder);
}

nlohmann::json handle_code_lens_resolve(const Server& server, const LensToResolve& params,
                                        const std::vector<std::string>& repeated_members) {
    ServerState& state = *server.state;
    const nlohmann::json& lens = params.lens;
    const auto data = lens.find("data");
    if (data == lens.end() || data->is_null()) return lens;
    // The decoded data keeps only the last of a repeated member's values.
    const bool repeats = std::any_of(repeated_members.begin(), repeated_members.end(),
                                     [](const std::string& pointer) { return json_pointer_within(pointer, "/data"); });
    if (repeats) return lens;
    const Result<LensData> read = lens_data_from_json(*data);
    if (!read) return lens;

    std::vector<ExtractedCall> open_calls;
    if (read->kind == LensKind::Source) {
        const auto texts = open_source_texts(state);
        auto config = state.config.read();
        for (const auto& [uri, text] : texts) {
            const auto calls = state.extraction_cache.calls(uri, text, *config);
            open_calls.insert(open_calls.end(), calls->begin(), calls->end());
        }
    }
    std::string title;
    {
        auto index = state.index.read();
        title = code_lens_title(*read, *index, open_calls);
    }
    nlohmann::json resolved = lens;
    resolved["command"] = {{"title", std::move(title)},
                           {"command", kFindReferencesCommand},
                           {"arguments", nlohmann::json::array({read->key.serialize()})}};
    return resolved;
}

}  // namespace vorlane
