// The LSP input as the reader thread sees it: a byte stream cut into reads of
// any size. The frames decoded do not depend on where the stream was cut;
// every body decodes into a message or a malformed message without throwing;
// a message nested deeper than the limit is refused before anything recurses
// over it; what the server would write back is valid JSON; a message the
// server writes decodes back into itself; and the parameters of every notification
// and request the server decodes into its own types either decode or fail
// with the JSON library's exception (which becomes "Invalid params").
#include <fuzzer/FuzzedDataProvider.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_key.h"
#include "features/diagnostics/diagnostic.h"
#include "fuzz_support.h"
#include "lsp/framing.h"
#include "lsp/jsonrpc.h"
#include "lsp/lsp_types.h"
#include "server/handlers/document_sync.h"
#include "server/handlers/lifecycle.h"
#include "server/handlers/watched_files.h"

namespace {

using namespace vorlane;
using namespace vorlane::lsp;
using vorlane::fuzz::require;

struct Decoded {
    std::vector<FrameEvent> events;
    bool partial = false;
};

bool same_events(const std::vector<FrameEvent>& a, const std::vector<FrameEvent>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].text != b[i].text) return false;
    }
    return true;
}

// Feeds the stream in reads whose sizes come from `sizes`, cycling.
Decoded feed_in_reads(std::string_view stream, const std::vector<std::size_t>& sizes) {
    FrameDecoder decoder;
    Decoded out;
    std::size_t at = 0;
    for (std::size_t turn = 0; at < stream.size(); ++turn) {
        const std::size_t size = std::min(sizes[turn % sizes.size()], stream.size() - at);
        for (FrameEvent& event : decoder.feed(stream.substr(at, size))) out.events.push_back(std::move(event));
        at += size;
    }
    out.partial = decoder.has_partial_frame();
    return out;
}

template <typename Params>
void decode_params(const nlohmann::json& params) {
    try {
        (void)params.get<Params>();
    } catch (const nlohmann::json::exception&) {
        // Answered with "Invalid params" or logged.
    }
}

void decode_every_params_type(const nlohmann::json& params) {
    decode_params<DidOpenParams>(params);
    decode_params<DidChangeParams>(params);
    decode_params<DidSaveParams>(params);
    decode_params<DidCloseParams>(params);
    decode_params<DidChangeWatchedFilesParams>(params);
    decode_params<InitializeParams>(params);
    decode_params<Position>(params);
    decode_params<Range>(params);
    decode_params<TextEdit>(params);
    decode_params<Location>(params);
    decode_params<Diagnostic>(params);
    decode_params<CatalogKey>(params);
    (void)CatalogKey::from_json_value(params);
}

bool is_json(const std::string& text) { return !nlohmann::json::parse(text, nullptr, false).is_discarded(); }

void check_body(const std::string& body) {
    IncomingMessage message = decode_message(body);
    if (auto* malformed = std::get_if<MalformedMessage>(&message)) {
        require(is_json(encode_error(malformed->id, malformed->error)), "an error answer is valid JSON");
        return;
    }
    if (auto* request = std::get_if<IncomingRequest>(&message)) {
        IncomingMessage again = decode_message(encode_request(request->id, request->method, request->params));
        auto* same = std::get_if<IncomingRequest>(&again);
        require(same != nullptr && same->id == request->id && same->method == request->method &&
                    same->params == request->params,
                "a request decodes back into itself");
        require(is_json(encode_result(request->id, request->params)), "a result answer is valid JSON");
        require(is_json(encode_error(request->id, ResponseError::method_not_found())), "an error answer is valid JSON");
        decode_every_params_type(request->params);
        return;
    }
    if (auto* notification = std::get_if<IncomingNotification>(&message)) {
        IncomingMessage again = decode_message(encode_notification(notification->method, notification->params));
        auto* same = std::get_if<IncomingNotification>(&again);
        require(same != nullptr && same->method == notification->method && same->params == notification->params,
                "a notification decodes back into itself");
        decode_every_params_type(notification->params);
        return;
    }
    const auto& response = std::get<IncomingResponse>(message);
    require(is_json(request_id_text(response.id)), "a request id reads as JSON in log lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Read sizes from the end of the input, the stream from the rest.
    std::vector<std::size_t> sizes;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(1, 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t scale = input.ConsumeIntegralInRange<std::size_t>(0, 3);
        const std::size_t limit = scale == 0 ? 3 : scale == 1 ? 40 : scale == 2 ? 600 : 10000;
        sizes.push_back(input.ConsumeIntegralInRange<std::size_t>(1, limit));
    }
    const std::string stream = input.ConsumeRemainingBytesAsString();

    const Decoded whole = feed_in_reads(stream, {stream.size() + 1});
    const Decoded cut = feed_in_reads(stream, sizes);
    require(same_events(whole.events, cut.events), "the frames do not depend on how the stream was cut");
    require(whole.partial == cut.partial, "an unfinished frame does not depend on how the stream was cut");
    if (stream.size() <= 2048) {
        const Decoded bytes = feed_in_reads(stream, {1});
        require(same_events(whole.events, bytes.events), "the frames of a stream read byte by byte are the same");
    }

    for (const FrameEvent& event : whole.events) {
        if (event.kind == FrameEvent::Kind::Error) {
            require(!event.text.empty(), "a framing error says what is wrong");
            continue;
        }
        require(event.text.size() <= kMaxBodyBytes, "no body above the limit");
        FrameDecoder again;
        const std::vector<FrameEvent> framed = again.feed(encode_frame(event.text));
        require(framed.size() == 1 && framed[0].kind == FrameEvent::Kind::Body && framed[0].text == event.text &&
                    !again.has_partial_frame(),
                "a body framed again decodes into itself");
        check_body(event.text);
    }
    return 0;
}
