/*
 * Tests CatalogKey, the msgid with an optional msgctxt used as a catalog lookup key. It covers
 * equality and hashing, the JSON object written by serialize, and from_json_value, which accepts
 * either an object or a two-element array and returns its errors as text. The nlohmann get and
 * assignment conversions are checked too: they read the array form, throw json::exception on an
 * empty array and write null for an absent context.
 */
#include "catalog/catalog_key.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unordered_set>

namespace vorlane {
namespace {

using nlohmann::json;

// A missing context and an empty one are different keys; the set ends up with three because its
// fourth element repeats `none`.
TEST(CatalogKey, EqualityAndHashTellAbsentFromEmptyContext) {
    CatalogKey none{"Open", std::nullopt};
    CatalogKey empty{"Open", ""};
    CatalogKey menu{"Open", "menu"};
    EXPECT_NE(none, empty);
    EXPECT_NE(empty, menu);
    EXPECT_EQ(menu, (CatalogKey{"Open", "menu"}));
    std::unordered_set<CatalogKey> set{none, empty, menu, CatalogKey{"Open", std::nullopt}};
    EXPECT_EQ(set.size(), 3u);
}

TEST(CatalogKey, SerializeWritesNullForAbsentContextAndRoundTrips) {
    EXPECT_EQ(CatalogKey({"a", std::nullopt}).serialize(), json::parse(R"({"msgid":"a","msgctxt":null})"));
    EXPECT_EQ(CatalogKey({"", ""}).serialize(), json::parse(R"({"msgid":"","msgctxt":""})"));
    // The third key holds a quote and a newline, so escaping must survive the round trip.
    for (const CatalogKey& key : {CatalogKey{"a", std::nullopt}, CatalogKey{"", ""}, CatalogKey{"x\"\n", "c"}}) {
        auto back = CatalogKey::from_json_value(key.serialize());
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, key);
    }
}

TEST(CatalogKey, ReadsObjectAndArrayForms) {
    // Object fields may come in any order and unknown fields are skipped. A missing msgctxt and a
    // null one both read as absent.
    const std::vector<std::pair<const char*, CatalogKey>> cases = {
        {R"({"msgid":"a"})", {"a", std::nullopt}},
        {R"({"msgid":"a","msgctxt":null})", {"a", std::nullopt}},
        {R"({"msgid":"a","msgctxt":""})", {"a", ""}},
        {R"({"msgctxt":"c","extra":[1,{"x":2}],"msgid":"a"})", {"a", "c"}},
        {R"(["a",null])", {"a", std::nullopt}},
        {R"(["a","c"])", {"a", "c"}},
    };
    for (const auto& [text, expected] : cases) {
        auto key = CatalogKey::from_json_value(json::parse(text));
        ASSERT_TRUE(key) << text << ": " << key.error();
        EXPECT_EQ(*key, expected) << text;
    }
}

TEST(CatalogKey, RejectsOtherShapes) {
    // Each error is matched as a substring. The array form needs exactly two elements: msgid a
    // string and msgctxt a string or null. The object form requires a msgid, which may not be
    // null.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"null", "expected struct CatalogKey"},
        {"true", "expected struct CatalogKey"},
        {"5", "expected struct CatalogKey"},
        {R"("a")", "expected struct CatalogKey"},
        {"[]", "invalid length 0, expected struct CatalogKey with 2 elements"},
        {R"(["a"])", "invalid length 1, expected struct CatalogKey with 2 elements"},
        {R"(["a",null,1])", "invalid length 3, expected fewer elements in array"},
        {R"([1,null])", "number, expected a string"},
        {R"(["a",2])", "number, expected a string or null"},
        {R"({"msgctxt":"c"})", "missing field `msgid`"},
        {R"({"msgid":null})", "null, expected a string"},
        {R"({"msgid":"a","msgctxt":false})", "boolean, expected a string or null"},
    };
    for (const auto& [text, expected] : cases) {
        auto key = CatalogKey::from_json_value(json::parse(text));
        ASSERT_FALSE(key) << text;
        EXPECT_NE(key.error().find(expected), std::string::npos) << text << ": " << key.error();
    }
}

TEST(CatalogKey, NlohmannConversions) {
    CatalogKey key = json::parse(R"(["a","c"])").get<CatalogKey>();
    EXPECT_EQ(key, (CatalogKey{"a", "c"}));
    EXPECT_THROW(json::parse("[]").get<CatalogKey>(), json::exception);
    json j = CatalogKey{"a", std::nullopt};
    EXPECT_TRUE(j.at("msgctxt").is_null());
}

}  // namespace
}  // namespace vorlane
