/*
 * Tests toml_nesting, which counts how many levels a TOML text nests and the line where the
 * deepest level is first reached, and the refusal of documents nested beyond 1000 levels. A table
 * of fixed texts checks the count for keys, headers, arrays, inline tables, strings, comments and
 * text where reading stops. Random documents are then compared against the tree toml++ actually
 * builds, measured by tree_depth without recursion. The last tests check that read_vorlane_toml,
 * read_pyproject_toml and load_config_with_problems report such documents as unparsable.
 */
#include "config/toml_nesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "config/config.h"
#include "config/toml_sources.h"
#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

// Reserves the full length first, so even the 60000-part keys below are built without regrowing; a
// count of 0 gives an empty string.
std::string repeat(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// A dotted key of `components` parts: a.a.a...
std::string dotted(std::size_t components) { return "a" + repeat(".a", components - 1); }

// The depth of the tree the TOML reader builds, walked without recursion.
std::size_t tree_depth(const toml::table& root) {
    // Depth counts edges from the root: for "a.b.c = 1" the root is 0, tables a and b are 1 and 2,
    // and the integer is 3, as the dotted_key case expects. An explicit stack replaces recursion,
    // so the very deep documents below cannot exhaust the call stack here.
    std::size_t deepest = 0;
    std::vector<std::pair<const toml::node*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        // Only tables and arrays push children, so an empty container ends its branch: "a = []"
        // reaches only 1.
        if (const toml::table* table = node->as_table()) {
            for (const auto& [key, child] : *table) pending.emplace_back(&child, depth + 1);
        } else if (const toml::array* array = node->as_array()) {
            for (const toml::node& child : *array) pending.emplace_back(&child, depth + 1);
        }
    }
    return deepest;
}

// Each case gives the greatest depth and the line where it is first reached; both are 0 when no
// key is read, as for empty text or text that stops at "= 1".
TEST(TomlNesting, CountsTheLevelsTheTextDescribes) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t depth;
        std::uint32_t line;
    };
    // An array of tables adds one level for the array and one for its element, so [[a]] with b = 1
    // reaches 3; a key plus 600 and 600 parts through two inline tables reach 1201 on one line.
    const std::vector<Case> cases = {
        {"empty", "", 0, 0},
        {"one_key", "a = 1", 1, 1},
        {"dotted_key", "x = 1\na.b.c = 1\n", 3, 2},
        {"dotted_key_with_blanks", "a . b\t.c = 1", 3, 1},
        {"quoted_components", "\"a.b.c\" = 1\n'd.e'.f = 2\n\"g\\\".h\".i = 3", 2, 2},
        {"header", "[a.b]\n", 2, 1},
        {"keys_below_a_header", "[a.b]\nc.d = 1\n", 4, 2},
        {"later_header_starts_at_the_root", "[a.b.c]\n[d]\ne = 1\n", 3, 1},
        {"array_of_tables", "[[a]]\nb = 1\n", 3, 2},
        // A header may pass through an array of tables declared before it.
        {"header_through_array_of_tables", "[[a]]\n[a.b]\nc = 1\n", 4, 3},
        {"arrays", "a = [1, [2, [3]]]", 4, 1},
        {"inline_tables", "a = {b.c = {d = 1}}", 4, 1},
        {"inline_tables_in_arrays", "a = [{b = [{c = 1}]}]", 5, 1},
        {"empty_containers", "a = []\nb = {}\n", 1, 1},
        {"array_over_lines_with_comments", "a = [\n  # [[x]] = {\n  [1],\r\n  2, # ]\n]\nb = 1\n", 3, 3},
        {"dotted_keys_in_inline_tables_add_up", "a = {" + dotted(600) + " = {" + dotted(600) + " = 1}}", 1201, 1},
        // Strings and comments hold no levels.
        {"keys_in_a_string", "a = \"x.y.z = [[[{\"", 1, 1},
        {"escaped_quote_in_a_string", "a = \"\\\"[x.y] = \\\\\"\nb = 1", 1, 1},
        {"keys_in_a_literal_string", "a = 'b.c.d = {[[\\'", 1, 1},
        {"header_in_a_multi_line_string", "a = \"\"\"\n[x.y.z]\nq.r.s = \\\"\\\"\\\" {\n\"\"\"\nb = 1", 1, 1},
        {"multi_line_literal_ending_in_quotes", "a = '''x\n[y.z]'''''\nb.c = 1", 2, 3},
        {"keys_in_comments", "# a.b.c.d = 1\na = 1 # [x.y.z]\n[b] # c.d.e = 1\n", 1, 2},
        // The second half of a date-time written with a blank is no key.
        {"date_time_with_a_blank", "a = 1979-05-27 07:32:00Z\nb.c = [1979-05-27 07:32:00Z]\n", 3, 2},
        {"byte_order_mark",
         "\xEF\xBB\xBF"
         "a.b = 1",
         2, 1},
        {"crlf_lines", "a = 1\r\n[b.c.d]\r\n", 3, 2},
        // Where the text stops being TOML the reader stops too: nothing after counts.
        {"stops_at_a_value_missing", "a = \nb.c.d = 1\n", 1, 1},
        {"stops_at_a_key_missing", "= 1\na.b.c = 1\n", 0, 0},
        {"stops_at_an_open_string", "a = \"x\nb.c.d = 1\n", 1, 1},
        {"stops_at_a_line_break_in_an_inline_table", "a = {b = 1,\nc.d.e = 1}\n", 2, 1},
        {"stops_at_a_bare_carriage_return", "a = 1\r[b.c.d]\n", 1, 1},
    };
    for (const Case& c : cases) {
        const TomlNesting nesting = toml_nesting(c.text);
        EXPECT_EQ(nesting.depth, c.depth) << c.name;
        EXPECT_EQ(nesting.line, c.line) << c.name;
    }
}

TEST(TomlNesting, EndsAtTheFirstLevelBeyondTheLimit) {
    const std::string text = "a.a = 1\nb.b.b = 1\nc.c.c.c = 1\n";
    EXPECT_EQ(toml_nesting(text, 4).depth, 4u);
    const TomlNesting beyond = toml_nesting(text, 2);
    EXPECT_EQ(beyond.depth, 3u);
    EXPECT_EQ(beyond.line, 2u);
}

// Random documents with the forms that carry levels, and strings and
// comments that look like them: whatever the reader accepts nests no deeper
// than the count (and as deep, without arrays of tables, whose headers the
// count must assume may pass through them).
std::string random_document(std::mt19937& random) {
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // A quoted name holding a dot must count as one component, not two.
    const char* const names[] = {"a", "b", "\"c.d\"", "'e'", "f-1"};
    const auto key = [&] {
        std::string text = names[pick(5)];
        for (std::size_t n = pick(4); n > 0; --n) text += (pick(2) ? "." : " . ") + std::string(names[pick(5)]);
        return text;
    };
    // These strings look like headers, dotted keys and open brackets or braces, but must add no
    // levels.
    const char* const scalars[] = {"1",
                                   "-2.5e3",
                                   "true",
                                   "1979-05-27 07:32:00Z",
                                   "\"x.y = [{\"",
                                   "'[a.b]'",
                                   "\"\"\"\n[c.d]\ne.f = {\n\"\"\"",
                                   "'''g.h = ['''''",
                                   "\"\\\"k.l = [\""};
    // A value of bounded nesting, built from the inside out.
    const auto value = [&] {
        std::string text = scalars[pick(9)];
        // Up to 3 wrappings, each an array, a multi-line array with a bracket-laden comment, or an
        // inline table whose random key adds its own components.
        for (std::size_t levels = pick(4); levels > 0; --levels) {
            switch (pick(3)) {
                case 0: text = "[" + text + ", " + scalars[pick(9)] + "]"; break;
                case 1: text = "[\n  # ] = {\n  " + text + ",\n]"; break;
                default: text = "{ " + key() + " = " + text + " }"; break;
            }
        }
        return text;
    };
    std::string document;
    for (std::size_t lines = 1 + pick(8); lines > 0; --lines) {
        switch (pick(5)) {
            case 0: document += "[" + key() + "]\n"; break;
            case 1: document += "[[" + key() + "]]\n"; break;
            case 2: document += "# [x.y] = { " + key() + "\n"; break;
            default: document += key() + " = " + value() + (pick(2) ? " # a.b = [\n" : "\n"); break;
        }
    }
    return document;
}

TEST(TomlNesting, NeverFallsShortOfWhatTheReaderBuilds) {
    // A fixed seed makes any failure reproducible from the document printed with it.
    std::mt19937 random(42);
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = random_document(random);
        toml::table document;
        // Random keys often collide or redefine one another; documents the reader rejects are
        // skipped.
        try {
            document = toml::parse(text);
        } catch (const toml::parse_error&) {
            continue;
        }
        ++accepted;
        const std::size_t depth = tree_depth(document);
        const TomlNesting nesting = toml_nesting(text);
        EXPECT_GE(nesting.depth, depth) << text;
        // An array-of-tables header begins the text or a line; with one present only the lower
        // bound is checked, since the count assumes later headers may pass through it.
        const bool array_headers = text.starts_with("[[") || text.find("\n[[") != std::string::npos;
        if (!array_headers) {
            EXPECT_EQ(nesting.depth, depth) << text;
        }
    }
    EXPECT_GT(accepted, 400) << "the generator must mostly write documents the reader accepts";
}

// Both TOML sources refuse a document nested beyond the bound as one that
// cannot be parsed, before the reader's recursion could overflow the stack;
// one at the bound is read as before.
TEST(TomlNesting, DeeperDocumentsCannotBeParsed) {
    const std::string why = "nested more than 1000 levels deep";
    const ConfigProblem refused{{}, 1, {}, "cannot be parsed (" + why + ")", ConfigIgnored::WholeFile};
    // Just past the bound, far past it as a key and as a header, and 1201 levels built from two
    // 600-part keys.
    for (const std::string& text : {dotted(1001) + " = 1\n", dotted(60000) + " = 1\n", "[" + dotted(60000) + "]\n",
                                    "a = {" + dotted(600) + " = {" + dotted(600) + " = 1}}\n"}) {
        const TomlReading<PartialConfig> reading = read_vorlane_toml(text);
        ASSERT_FALSE(reading.record.has_value());
        EXPECT_EQ(reading.record.error(), why);
        EXPECT_EQ(reading.problems, std::vector<ConfigProblem>{refused});
    }
    const TomlReading<PyprojectWrapper> pyproject =
        read_pyproject_toml("[tool.vorlane]\ndefault_locale = 'de'\n[tool.other]\n" + dotted(60000) + " = 1\n");
    ASSERT_FALSE(pyproject.record.has_value());
    EXPECT_EQ(pyproject.problems.at(0).line, 4u);

    // A 1000-part key sits exactly at the bound: the file is read and the key is reported only as
    // unknown.
    const TomlReading<PartialConfig> at_bound = read_vorlane_toml("default_locale = 'de'\n" + dotted(1000) + " = 1\n");
    ASSERT_TRUE(at_bound.record.has_value()) << at_bound.record.error();
    EXPECT_EQ(at_bound.record->default_locale, "de");
    EXPECT_EQ(at_bound.problems.at(0).message, "unknown key 'a'");
    const TomlReading<PyprojectWrapper> header_at_bound =
        read_pyproject_toml("[tool.vorlane]\ndefault_locale = 'de'\n[" + dotted(999) + "]\nb = 1\n");
    ASSERT_TRUE(header_at_bound.record.has_value()) << header_at_bound.record.error();
    EXPECT_EQ(header_at_bound.record->tool->vorlane->default_locale, "de");
}

// As any file that cannot be parsed: our own file is always reported,
// pyproject.toml only when it mentions us.
TEST(TomlNesting, DeepFilesAreReportedAsUnparsable) {
    const std::string deep = dotted(60000) + " = 1\n";
    TempDir root;
    root.write("vorlane.toml", "default_locale = 'de'\n" + deep);
    root.write("pyproject.toml", "[project]\nname = 'app'\n[tool.other]\n" + deep);
    // This pyproject.toml does not mention [tool.vorlane], so its refusal goes unreported; only
    // vorlane.toml's problem remains and the defaults apply.
    LoadedConfig loaded = load_config_with_problems(root.path());
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(describe_config_problem(loaded.problems[0]),
              (root.path() / "vorlane.toml").native() +
                  ":2: cannot be parsed (nested more than 1000 levels deep); the whole file is ignored");
    EXPECT_EQ(loaded.config, default_config());

    // With [tool.vorlane] present, the same refusal becomes the second problem, at the deep key's
    // line.
    root.write("pyproject.toml", "[tool.vorlane]\ndefault_locale = 'de'\n[tool.other]\n" + deep);
    loaded = load_config_with_problems(root.path());
    ASSERT_EQ(loaded.problems.size(), 2u);
    EXPECT_EQ(loaded.problems[1].file, root.path() / "pyproject.toml");
    EXPECT_EQ(loaded.problems[1].line, 4u);
    EXPECT_EQ(loaded.config, default_config());
}

}  // namespace
}  // namespace vorlane
