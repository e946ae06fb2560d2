/*
 * Checks that a TextEdit and a Location survive a trip to JSON and back, that the dump has sorted
 * keys with kEndOfLine written as 4294967295, and that a Position is refused when its line is
 * negative, fractional, one past that bound or a string, or when its character is missing.
 */
#include "lsp/lsp_types.h"
#include "util/byte_range.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vorlane {
namespace {

TEST(LspTypes, JsonRoundTrip) {
    TextEdit edit{{{1, 2}, {3, kEndOfLine}}, "x"};
    nlohmann::json j = edit;
    EXPECT_EQ(j.dump(),
              R"({"newText":"x","range":{"end":{"character":4294967295,"line":3},"start":{"character":2,"line":1}}})");
    EXPECT_EQ(j.get<TextEdit>(), edit);
    Location loc{"file:///a.po", {{0, 0}, {0, 0}}};
    EXPECT_EQ(nlohmann::json(loc).get<Location>(), loc);
    for (const char* bad : {R"({"line":-1,"character":0})", R"({"line":1.5,"character":0})",
                            R"({"line":4294967296,"character":0})", R"({"line":"1","character":0})", R"({"line":1})"}) {
        EXPECT_THROW(nlohmann::json::parse(bad).get<Position>(), nlohmann::json::exception) << bad;
    }
}

}  // namespace
}  // namespace vorlane
