// Bounded random inputs for the scanners, the translation checks, the catalog
// rules and noqa: any text, invalid UTF-8, huge numbers and unbalanced
// brackets included, must be handled without crashing and keep the basic
// shape of each result.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_index.h"
#include "features/diagnostics/catalog_rules.h"
#include "features/diagnostics/diagnostic_filter.h"
#include "features/diagnostics/text_scanners.h"
#include "features/diagnostics/translation_checks.h"
#include "test_support/catalog_entries.h"
#include "util/utf8.h"

namespace vorlane {
namespace {

// TextGenerator builds each string by joining a random number of pieces, drawn with repetition
// from a fixed list. The list holds placeholders, brackets, URL prefixes, whitespace variants,
// non-ASCII text, truncated UTF-8 bytes, noqa markers, header keys and a NUL byte. The output
// depends only on the seed, so a failing round comes back the same on every run.
class TextGenerator {
public:
    explicit TextGenerator(unsigned seed) : random_(seed) {}

    // The piece count is drawn from [0, max_pieces] inclusive, so the empty string is a possible
    // result. For example, text(8) joins between 0 and 8 pieces.
    std::string text(std::size_t max_pieces = 24) {
        // The list is static, so it is built once and shared by all generators. The NUL piece is
        // written as std::string(1, '\0') because a "\0" literal would go through const char* and
        // give an empty string.
        static const std::vector<std::string> pieces = {
            "a",
            "Z",
            "word",
            " ",
            "  ",
            "\n",
            "\r\n",
            "\t",
            "\v",
            "0",
            "7",
            "1,000",
            "3.14",
            std::string(400, '9'),
            "%",
            "%%",
            "%s",
            "%d",
            "%(",
            ")",
            "%(name)s",
            "{",
            "}",
            "{{",
            "}}",
            "{x:>3}",
            "{!r}",
            "(",
            "[",
            "]",
            "<",
            ">",
            "</",
            "<b>",
            "<br/>",
            "\\",
            "\\n",
            "\\t",
            "&",
            "&&",
            ",",
            ".",
            "!",
            "?",
            ":",
            ";",
            "http://",
            "https://",
            "x.io/",
            "/path",
            "\u00A0",
            "\u3000",
            "ä",
            "ΟΔΟΣ",
            "σ",
            "。",
            "！",
            "²",
            "٣",
            "\xFF",
            "\xC3",
            "\xE2\x82",
            "\xF0\x9F",
            "\xED\xA0\x80",
            "# noqa",
            "# noqa:",
            "msg/unknown-id",
            "#",
            "Plural-Forms: ",
            "nplurals=",
            "Content-Type: ",
            "charset=",
            std::string(1, '\0'),
        };
        std::string out;
        const std::size_t count = std::uniform_int_distribution<std::size_t>(0, max_pieces)(random_);
        for (std::size_t i = 0; i < count; ++i) out += pieces[pick(pieces.size())];
        return out;
    }

    // This returns a value in [0, n - 1], so n must be at least 1. For n of zero, n - 1 would wrap
    // around to the largest size_t.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool coin() { return pick(2) == 0; }

private:
    // This engine is the generator's only state, and every call to text, pick or coin advances it.
    // Adding or reordering a call therefore changes every input generated after it.
    std::mt19937 random_;
};

// An empty list counts as true, so a text with no matches passes this check.
bool all_start_with(const std::vector<std::string>& texts, std::string_view prefix) {
    return std::all_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(prefix); });
}

// Across 3000 generated texts, this checks properties every result must have, not exact outputs.
TEST(RulesFuzz, ScannersKeepTheirShape) {
    TextGenerator generator(20261214);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = generator.text();
        // Failure messages include the generated text, so a failing round can be copied out and
        // reproduced.
        SCOPED_TRACE(::testing::PrintToString(text));

        for (const auto& url : extract_urls(text)) EXPECT_TRUE(url.starts_with("http"));
        const BracketCounts brackets = count_brackets(text);
        // No byte is counted twice, so the three counts together can never exceed the text's byte
        // length.
        EXPECT_LE(brackets.parentheses + brackets.square + brackets.curly, text.size());
        for (const auto& [name, count] : collect_tags(text)) {
            EXPECT_FALSE(name.empty());
            EXPECT_GT(count, 0u);
        }
        const auto numbers = extract_numbers(text);
        // Numbers are strings, so the sort checked here is lexicographic: "14" comes before "3".
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        for (const auto& number : numbers) {
            EXPECT_FALSE(number.empty());
            EXPECT_TRUE(std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }));
            // Every extracted number must parse back through the grouped-number parser.
            EXPECT_TRUE(parse_grouped_number(number).has_value());
        }
        const auto braces = brace_placeholders(text);
        EXPECT_TRUE(all_start_with(braces, "{"));
        const auto percent = printf_placeholders(text);
        EXPECT_TRUE(all_start_with(percent, "%"));
        // Taking a multiset difference of a list with itself must leave nothing.
        EXPECT_TRUE(unmatched_placeholders(percent, percent).empty());
        const auto escapes = escape_sequences(text);
        EXPECT_TRUE(std::is_sorted(escapes.begin(), escapes.end()));
        EXPECT_TRUE(all_start_with(escapes, "\\"));
        (void)has_repeated_word(text);
        (void)parse_grouped_number(text);
        (void)header_nplurals(text);
    }
}

// Each round builds 0 to 5 random entries, runs the catalog rules on them and then runs noqa
// filtering on the results.
TEST(RulesFuzz, ChecksAndCatalogRulesAcceptAnyText) {
    TextGenerator generator(42);
    for (int round = 0; round < 400; ++round) {
        std::vector<CatalogEntry> entries;
        // pick(6) can return zero, which also exercises an empty entry list and an empty index.
        const std::size_t count = generator.pick(6);
        for (std::size_t i = 0; i < count; ++i) {
            CatalogEntry entry;
            entry.locale = generator.coin() ? "de" : "";
            entry.domain = "messages";
            // Only the first entry can get an empty msgid. Because of short-circuiting, the coin
            // is tossed only when i is 0.
            entry.msgid = i == 0 && generator.coin() ? std::string() : generator.text(8);
            if (generator.coin()) entry.msgid_plural = generator.text(8);
            // This gives 0 to 3 forms, so msgstr can be empty even when msgid_plural is set.
            const std::size_t forms = generator.pick(4);
            for (std::size_t f = 0; f < forms; ++f) entry.msgstr.push_back(generator.text(10));
            entry.path = "/p/locales/de/LC_MESSAGES/messages.po";
            entry.line = static_cast<std::uint32_t>(generator.pick(4));
            entry.fuzzy = generator.coin();
            // About one entry in four is marked obsolete.
            entry.obsolete = generator.pick(4) == 0;
            entries.push_back(std::move(entry));
        }
        const CatalogIndex index = CatalogIndex::build(entries);
        const auto diagnostics = catalog_diagnostics(entry_pointers(entries), "file:///p/messages.po", index);
        for (const auto& d : diagnostics) {
            EXPECT_TRUE(is_valid_utf8(d.message)) << d.message;
            // Every catalog diagnostic is expected to start at byte column 0.
            EXPECT_EQ(d.range.start.byte_column, 0u);
        }

        const std::string text = generator.text(30);
        // The diagnostics are copied before their start lines are set to random values from 0 to
        // 7. This lets them land on, or miss, the noqa comments in the random text.
        std::vector<Diagnostic> to_filter = diagnostics;
        for (auto& d : to_filter) d.range.start.line = static_cast<std::uint32_t>(generator.pick(8));
        const auto kept = filter_noqa(to_filter, text);
        // Filtering can only remove diagnostics, never add them.
        EXPECT_LE(kept.size(), to_filter.size());
    }
}

}  // namespace
}  // namespace vorlane
