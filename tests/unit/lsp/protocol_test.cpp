/*
 * Tests decoding of LSP params into the server's own structs. Nested textDocument and position
 * objects become flat uri and position fields. A null save text becomes absent. Content changes
 * come with or without a range. Only string diagnostic codes are kept. The second test lists
 * inputs that must throw json::exception instead of producing a partly filled struct.
 */
#include "lsp/protocol.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using nlohmann::json;

TEST(Protocol, DecodesWhatTheServerReads) {
    const auto position = json::parse(R"({"textDocument":{"uri":"file:///a.py"},"position":{"line":2,"character":5}})")
                              .get<TextDocumentPositionParams>();
    EXPECT_EQ(position.uri, "file:///a.py");
    EXPECT_EQ(position.position, (Position{2, 5}));

    // A null "text" decodes as no text rather than failing.
    const auto save = json::parse(R"({"textDocument":{"uri":"file:///a.py"},"text":null})").get<DidSaveParams>();
    EXPECT_FALSE(save.text.has_value());

    const auto change = json::parse(R"({"textDocument":{"uri":"u","version":3},"contentChanges":[)"
                                    R"({"text":"all"},{"range":{"start":{"line":0,"character":0},)"
                                    R"("end":{"line":0,"character":1}},"text":"x"}]})")
                            .get<DidChangeParams>();
    EXPECT_EQ(change.version, 3);
    EXPECT_EQ(change.content_changes,
              (std::vector<ContentChange>{{std::nullopt, "all"}, {Range{{0, 0}, {0, 1}}, "x"}}));

    const auto action = json::parse(R"({"textDocument":{"uri":"u"},"range":{"start":{"line":0,"character":0},)"
                                    R"("end":{"line":0,"character":0}},"context":{"diagnostics":[)"
                                    R"({"code":"fuzzy"},{"code":3},{}]}})")
                            .get<CodeActionParams>();
    // One entry per diagnostic. The number 3 and a missing code both become nullopt; only the
    // string "fuzzy" is kept.
    EXPECT_EQ(action.diagnostic_codes, (std::vector<std::optional<std::string>>{"fuzzy", std::nullopt, std::nullopt}));

    // Arguments that are not an array decode to an empty array instead of throwing.
    EXPECT_EQ(json::parse(R"({"command":"c","arguments":"de"})").get<ExecuteCommandParams>().arguments, json::array());
    // NoParams accepts null params.
    EXPECT_NO_THROW((void)json(nullptr).get<NoParams>());
}

TEST(Protocol, RefusesParamsWithoutWhatTheServerNeeds) {
    // Each case lacks something: textDocument, its uri, a non-negative line or the position, or
    // the params are an array instead of an object.
    const char* position_cases[] = {
        R"({"position":{"line":0,"character":0}})",
        R"({"textDocument":{},"position":{"line":0,"character":0}})",
        R"({"textDocument":{"uri":"u"},"position":{"line":-1,"character":0}})",
        R"({"textDocument":{"uri":"u"}})",
        R"([])",
    };
    for (const char* text : position_cases) {
        EXPECT_THROW((void)json::parse(text).get<TextDocumentPositionParams>(), json::exception) << text;
    }
    // RenameParams needs more than a document and a position, so params that have only those are
    // refused.
    EXPECT_THROW(
        (void)json::parse(R"({"textDocument":{"uri":"u"},"position":{"line":0,"character":0}})").get<RenameParams>(),
        json::exception);
    // An object carrying only "data" is not enough for LensToResolve.
    EXPECT_THROW((void)json::parse(R"({"data":1})").get<LensToResolve>(), json::exception);
    // Capabilities given as an array instead of an object are refused.
    EXPECT_THROW((void)json::parse(R"({"capabilities":[]})").get<InitializeParams>(), json::exception);
}

}  // namespace
}  // namespace vorlane
