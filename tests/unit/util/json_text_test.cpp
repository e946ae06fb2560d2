/*
 * Checks that append_json_string escapes text exactly as nlohmann::json's dump does with
 * ensure_ascii off and invalid UTF-8 replaced. The cases cover quotes, control bytes, multibyte
 * text and broken sequences. It also checks that append_json_number writes integers at the ends of
 * their ranges.
 */
#include "util/json_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vorlane {
namespace {

TEST(JsonText, StringsReadAsTheTreeDumpWritesThem) {
    const std::vector<std::string> texts = {
        "",
        "plain",
        "quote \" and \\ backslash",
        "\b\f\n\r\t",
        std::string("\x00\x01\x1f\x7f", 4),
        "gro\xc3\x9f \xf0\x9f\x98\x80",
        "bad \xff byte",
        "cut \xc3",
        "</script>",
    };
    for (const std::string& text : texts) {
        std::string out;
        append_json_string(out, text);
        EXPECT_EQ(out, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) << text;
    }
}

TEST(JsonText, Numbers) {
    std::string out;
    append_json_number(out, std::uint32_t{4294967295u});
    out += ',';
    append_json_number(out, std::int32_t{-7});
    EXPECT_EQ(out, "4294967295,-7");
}

}  // namespace
}  // namespace vorlane
