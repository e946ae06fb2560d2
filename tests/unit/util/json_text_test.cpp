#include "util/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vorlane {
namespace {

TEST(JsonText, StringsReadAsTheTreeDumpsThem) {
    const std::vector<std::string> texts = {
        "", "plain", "q\"b\\s/", "\b\f\n\r\t\x01\x1f", "\u00e4\u2014\U0001F600", std::string("nul\0in", 6)};
    for (const std::string& text : texts) {
        std::string out;
        append_json_string(out, text);
        EXPECT_EQ(out, nlohmann::json(text).dump()) << text;
    }
    std::string invalid;
    append_json_string(invalid,
                       "a\xff"
                       "b");
    EXPECT_EQ(nlohmann::json::parse(invalid),
              "a\ufffd"
              "b");
    std::string number;
    append_json_number(number, 4294967295u);
    EXPECT_EQ(number, "4294967295");
}

}  // namespace
}  // namespace vorlane
