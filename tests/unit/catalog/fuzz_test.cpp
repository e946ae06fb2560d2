// Random, truncated and mutated catalogs through the loader, the parser and
// the block scanner. Each run is bounded in time and seeded, so a failure
// repeats; the properties are "no crash, no hang, sane results".
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "catalog/loader.h"
#include "catalog/po_parser.h"
#include "util/file_io.h"
#include "util/lines.h"
#include "util/po_edit.h"

namespace vorlane {
namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock cap for each fuzz test; the loop in run_bounded stops at this or at kMaxRounds,
// whichever comes first, so a slow machine runs a shorter prefix of the same sequence.
constexpr auto kTimeBudget = std::chrono::milliseconds(1500);
// Round cap, so a fast machine does not spend the whole time budget.
constexpr int kMaxRounds = 30000;

// Pieces for random catalogs: keywords, quotes and escapes (including an unknown \q), comment and
// obsolete markers, each line-ending style, non-ASCII and malformed bytes, a doubled keyword, and
// a number beyond 32 bits. All pieces are picked uniformly by index.
const std::vector<std::string> kFragments = {
    "msgid ",
    "msgstr ",
    "msgctxt ",
    "msgid_plural ",
    "msgstr[0] ",
    "msgstr[1] ",
    "msgstr[",
    "]",
    "\"",
    "\"\"",
    "\\",
    "\\n",
    "\\\"",
    "\\q",
    "#",
    "#,",
    "#, fuzzy",
    "#~ ",
    "#~ msgid ",
    "#~\"",
    "#:",
    "\n",
    "\r\n",
    "\r",
    " ",
    "\t",
    "abc",
    "ä",
    "\xff",
    "\xe2\x82",
    "msgid msgid ",
    "\n\n",
    "Plural-Forms: nplurals=2;",
    "0",
    "99999999999",
};

// Joins 0 to 60 uniformly chosen fragments; a draw of 0 yields the empty string, which every check
// must also accept.
std::string random_text(std::mt19937& rng) {
    std::uniform_int_distribution<std::size_t> count(0, 60);
    std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
    std::string text;
    for (std::size_t n = count(rng); n > 0; --n) text += kFragments[pick(rng)];
    return text;
}

// Applies 1 to 8 edits to its own copy in turn, each at a position drawn in the current text, so
// later edits act on earlier results.
std::string mutate(std::string text, std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
    std::uniform_int_distribution<int> rounds(1, 8);
    for (int r = rounds(rng); r > 0; --r) {
        // Redrawn every round because the length changes; pos may equal size, so inserts can
        // append.
        std::uniform_int_distribution<std::size_t> at(0, text.size());
        std::size_t pos = at(rng);
        switch (kind(rng)) {
            case 0: text.resize(pos); break;  // truncate
            case 1: text.insert(pos, kFragments[pick(rng)]); break;
            case 2:
                // Replaces one byte with a random one; at pos == size there is no byte, so nothing
                // changes.
                if (pos < text.size()) text[pos] = static_cast<char>(rng() & 0xff);
                break;
            case 3: {
                std::size_t len = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
                // erase stops at the end, so a len past it just removes the tail.
                text.erase(pos, len);
                break;
            }
            case 4: {
                std::size_t len = std::uniform_int_distribution<std::size_t>(0, 80)(rng);
                // substr also stops at the end: "abc" with pos 1 and len 5 copies "bc" and gives
                // "abcbc".
                text.insert(pos, text.substr(pos, len));  // duplicate a stretch
                break;
            }
            // Inserts one of five characters: newline, quote, '#', 'm' or backslash.
            default: text.insert(pos, 1, "\n\"#m\\"[rng() % 5]); break;
        }
    }
    return text;
}

// Either the load fails with a path-prefixed message and a line within the text, or it succeeds,
// matches the separate parse-scan-build steps, and every entry meets basic invariants.
void check_load(const std::string& text) {
    const std::filesystem::path path = "fuzz/de/LC_MESSAGES/f.po";
    auto loaded = load_catalog_text(text, path, "de", "f");
    // Reported lines must not exceed the LF-split count; <= allows the last line, and 0 where no
    // line is named.
    const std::size_t line_count = split_lines_lf(text).size();
    if (!loaded) {
        // rfind at 0 returns 0 only when the message begins with the path and ": ".
        ASSERT_EQ(loaded.error().message().rfind("fuzz/de/LC_MESSAGES/f.po: ", 0), 0u) << loaded.error().message();
        ASSERT_LE(loaded.error().line, line_count);  // a place in the text as given
        return;
    }
    // The load's single scan agrees with the separate public steps.
    auto parsed = parse_po_text(text, path);
    ASSERT_TRUE(parsed);
    // The rebuild from parse result and line map must equal the loaded list, order included.
    ASSERT_EQ(build_catalog_from_po(std::move(*parsed), scan_po_entry_lines(text), text, path, "de", "f"), *loaded);
    for (const CatalogEntry& e : *loaded) {
        ASSERT_LE(e.line, line_count);
        // Any entry without a plural id has at least one msgstr.
        ASSERT_FALSE(e.msgstr.empty() && !e.msgid_plural);
        // A context, when present, is never empty.
        ASSERT_TRUE(!e.msgctxt || !e.msgctxt->empty());
        ASSERT_EQ(e.path, path);
    }
}

// Lines are compared with < against the line count, so they count from 0; within a block they run
// in keyword order, and blocks never overlap.
void check_blocks(const std::string& text) {
    const std::size_t line_count = split_lines_lf(text).size();
    std::uint32_t previous_end = 0;
    bool first = true;
    for (const PoBlock& b : scan_po_blocks(text)) {
        ASSERT_LE(b.first_line, b.msgid_line);
        ASSERT_LT(b.msgid_line, b.msgstr_first_line);
        ASSERT_LE(b.msgstr_first_line, b.msgstr_last_line);
        ASSERT_LT(b.msgstr_last_line, line_count);
        ASSERT_GE(b.msgstr_count, 1u);
        ASSERT_EQ(b.has_plural, b.plural_line.has_value());
        if (!first) {
            // Each msgid must come after the previous block's last msgstr line; the first block is
            // exempt because previous_end starts at 0.
            ASSERT_GT(b.msgid_line, previous_end);
        }
        previous_end = b.msgstr_last_line;
        first = false;
    }
}

// Makes 0 to 3 edits whose ranges may be reversed or lie past the text. apply_text_edits may
// reject them, and only the size of a successful single edit is bounded.
void check_edits(const std::string& text, std::mt19937& rng) {
    std::uniform_int_distribution<std::uint32_t> line(0, 12);
    std::uniform_int_distribution<std::uint32_t> column(0, 20);
    std::vector<ByteTextEdit> edits;
    for (int n = static_cast<int>(rng() % 4); n > 0; --n) {
        // About one start in seven uses kEndOfLine instead of a column.
        BytePosition a{line(rng), rng() % 7 == 0 ? kEndOfLine : column(rng)};
        BytePosition b{line(rng), column(rng)};
        edits.push_back(ByteTextEdit{ByteRange{a, b}, kFragments[rng() % kFragments.size()]});
    }
    auto result = apply_text_edits(text, edits);
    // One edit can at most add its new text, since the replaced range only removes bytes.
    if (result && edits.size() == 1) {
        ASSERT_LE(result->size(), text.size() + edits[0].new_text.size());
    }
}

template <typename Check>
void run_bounded(const char* what, Check&& check) {
    // A fixed seed, and checks that draw from the same generator in a fixed order, make each
    // round's input repeat on every run.
    std::mt19937 rng(20261214);
    // golden.po is the base that one round in three mutates.
    auto golden = read_file(std::filesystem::path(VORLANE_FIXTURES) / "catalog" / "golden.po");
    ASSERT_TRUE(golden);
    const auto deadline = Clock::now() + kTimeBudget;
    int rounds = 0;
    for (; rounds < kMaxRounds && Clock::now() < deadline; ++rounds) {
        // Round mod 3: 0 is pure random text, 1 a mutated golden file, 2 mutated random text.
        std::string text =
            rounds % 3 == 0 ? random_text(rng) : mutate(rounds % 3 == 1 ? *golden : random_text(rng), rng);
        SCOPED_TRACE(::testing::Message() << what << " round " << rounds);
        check(text, rng);
        // An ASSERT inside check only leaves that call, so the loop stops here on the first fatal
        // failure.
        if (::testing::Test::HasFatalFailure()) return;
    }
    // At least one round must fit within the deadline.
    EXPECT_GT(rounds, 0);
}

TEST(CatalogFuzz, LoaderSurvivesRandomAndMutatedCatalogs) {
    run_bounded("load", [](const std::string& text, std::mt19937&) { check_load(text); });
}

TEST(CatalogFuzz, OnePassLoadAgreesWithTheLineScanOnTextsItReadsDifferently) {
    const std::string header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    // Bodies are hand-picked: a blank line after msgctxt or inside an id, obsolete and repeated
    // ids, a tab or no space after a keyword, and repeated keys with a context or plural ids.
    for (const std::string& body : std::vector<std::string>{
             "msgctxt \"c\"\n\nmsgid \"a\"\nmsgstr \"x\"\n",
             "msgid \"\"\n\n\"a\"\nmsgstr \"x\"\n",
             "#~ msgid \"old\"\nmsgid \"a\"\nmsgstr \"x\"\n\nmsgid \"a\"\nmsgstr \"y\"\n",
             "msgid\t\"a\"\nmsgstr \"x\"\nmsgid\"a\"\nmsgstr \"y\"\n",
             "msgctxt\"c\"\nmsgid \"a\"\nmsgstr \"x\"\n\nmsgctxt \"c\"\nmsgid \"a\"\nmsgstr \"y\"\n",
             "msgid \"a\"\nmsgstr \"x\"\n\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"y\"\nmsgstr[1] \"z\"\n",
             "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"\"\n\nmsgid \"a\"\nmsgid_plural \"c\"\nmsgstr[0] \"\"\n",
             "msgid \"a\"\nmsgstr \"x\"\n\nmsgid \"a\"\nmsgstr \"y\"\n\nmsgid \"a\"\nmsgstr \"z\"\n\n#~ msgid "
             "\"o\"\n#~ msgstr \"p\"\n",
         }) {
        SCOPED_TRACE(body);
        // Each body is checked both after an explicit header and alone.
        check_load(header + body);
        check_load(body);  // loaded with a header put in front
    }
}

TEST(CatalogFuzz, ParserSurvivesRandomAndMutatedCatalogs) {
    run_bounded("parse", [](const std::string& text, std::mt19937&) {
        auto parsed = parse_po(text);
        if (!parsed) {
            // A parse failure must carry a non-empty description.
            ASSERT_FALSE(parsed.error().text().empty());
        }
    });
}

TEST(CatalogFuzz, BlockScanAndEditsSurviveRandomAndMutatedCatalogs) {
    run_bounded("blocks", [](const std::string& text, std::mt19937& rng) {
        check_blocks(text);
        // Runs after the block scan on the same text; its draws keep the sequence deterministic.
        check_edits(text, rng);
    });
}

}  // namespace
}  // namespace vorlane
