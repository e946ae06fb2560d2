/*
 * Checks parse_json_with_repeats, which parses JSON, lets the last repeated member win and lists a
 * JSON Pointer for each object holding a repeated name, and json_pointer_within, a pointer prefix
 * test by whole segments.
 */
#include "util/json_repeats.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(JsonRepeats, PointsAtEveryObjectThatRepeatsAMember) {
    struct Case {
        const char* text;
        std::vector<std::string> repeats;
    };
    const std::vector<Case> cases = {
        {R"({"a":1,"b":2})", {}},
        {R"({"a":1,"a":2})", {""}},
        {R"({"a":[1,{"b":2,"b":3}],"c":{"d":1,"d":2,"d":3}})", {"/a/1", "/c", "/c"}},
        {R"([{},[{"x":1}],{"y":{"z":0,"z":0}}])", {"/2/y"}},
        {R"({"a/b":{"~":0,"~":1}})", {"/a~1b"}},
        {R"({"a":{"x":1},"b":{"x":1}})", {}},  // the same name in two objects
    };
    // An object is listed once per extra repeat: "/c" holds d three times and so appears twice. A
    // "/" in a member name is escaped as "~1" in the pointer.
    for (const Case& c : cases) {
        const auto parsed = parse_json_with_repeats(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->repeated_member_objects, c.repeats) << c.text;
    }
    const auto last_wins = parse_json_with_repeats(R"({"a":1,"a":2})");
    EXPECT_EQ(last_wins->value["a"], 2);
    EXPECT_FALSE(parse_json_with_repeats("{"));
    EXPECT_FALSE(parse_json_with_repeats("\"\\ud800\""));
}

TEST(JsonRepeats, PointerWithin) {
    EXPECT_TRUE(json_pointer_within("/data", "/data"));
    EXPECT_TRUE(json_pointer_within("/data/key", "/data"));
    // Within means a prefix of whole segments, so "/database" is not inside "/data".
    EXPECT_FALSE(json_pointer_within("/database", "/data"));
    EXPECT_FALSE(json_pointer_within("", "/data"));
}

}  // namespace
}  // namespace vorlane
