// Lens data of random shapes through the reader: numbers, nested arrays,
// long strings, broken escapes, repeated members and plain bytes. A fixed
// number of seeded rounds, so a failure repeats and a slow machine runs the
// same inputs; the properties are "no crash, no hang, and what is read writes
// back to the same record".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

#include "features/code_lens.h"

namespace vorlane {
namespace {

constexpr int kRounds = 1000;

const std::vector<std::string> kFragments = {
    "{",
    "}",
    "[",
    "]",
    ",",
    ":",
    "\"key\"",
    "\"kind\"",
    "\"locale\"",
    "\"msgid\"",
    "\"msgctxt\"",
    "\"Source\"",
    "\"Catalog\"",
    "\"de\"",
    "null",
    "true",
    "false",
    "0",
    "-1",
    "1e999",
    "18446744073709551616",
    "3.5",
    "\"\\ud800\"",
    "\"\\uDC00\\uD800\"",
    "\"\\u00e4\"",
    "\"\\x\"",
    "\"\xff\"",
    "\"\xe2\x82\"",
    "\"\"",
    " ",
    "\n",
    "{\"Source\":null}",
    "[[\"a\",null],\"Source\"]",
    "{\"msgid\":\"a\"}",
};

std::string random_text(std::mt19937& rng) {
    std::uniform_int_distribution<std::size_t> count(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
    std::string text;
    for (std::size_t n = count(rng); n > 0; --n) text += kFragments[pick(rng)];
    return text;
}

// Valid records with one random change, so the reader's deeper paths run.
std::string mutated_record(std::mt19937& rng) {
    static const std::vector<std::string> records = {
        R"({"key":{"msgctxt":null,"msgid":"Hi"},"kind":"Source"})",
        R"({"key":["Hi","c"],"kind":{"Catalog":null},"locale":"de"})",
        R"([{"msgid":"Hi"},"Catalog","de"])",
    };
    std::string text = records[rng() % records.size()];
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
    switch (rng() % 4) {
        case 0: text.insert(at, kFragments[rng() % kFragments.size()]); break;
        case 1: text.erase(at, rng() % 8); break;
        case 2:
            if (at < text.size()) text[at] = static_cast<char>(rng() & 0xff);
            break;
        default: text.insert(at, std::string(rng() % 100000, 'x')); break;  // a huge string or garbage
    }
    return text;
}

std::string deep_nesting(std::mt19937& rng) {
    const std::size_t depth = std::uniform_int_distribution<std::size_t>(1, 3000)(rng);
    return R"({"key":)" + std::string(depth, '[') + std::string(depth, ']') + R"(,"kind":"Source"})";
}

TEST(LensDataFuzz, ReaderSurvivesAnyInput) {
    std::mt19937 rng(20261214);
    for (int rounds = 0; rounds < kRounds; ++rounds) {
        std::string text;
        switch (rounds % 3) {
            case 0: text = random_text(rng); break;
            case 1: text = mutated_record(rng); break;
            default: text = deep_nesting(rng); break;
        }
        const Result<LensData> read = lens_data_from_json_text(text);
        if (read) {
            const Result<LensData> again = lens_data_from_json(lens_data_to_json(*read));
            ASSERT_TRUE(again) << text;
            ASSERT_EQ(*again, *read) << text;
        }
    }
}

}  // namespace
}  // namespace vorlane
