/*
 * Table-driven checks of the babel.cfg reader. parse_babel_cfg must turn text into a PartialConfig
 * holding only the four keys of the [vorlane] section. read_babel_cfg must return that same
 * config, plus line-numbered problems and the raw extra_keywords items. Each row names the quirk
 * it pins down, so a changed split, trim or quote rule fails one named case.
 */
#include "config/babel_cfg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

using Paths = std::vector<std::filesystem::path>;
using Texts = std::vector<std::string>;

// One row: the input text and the four fields expected from it. Every other field must stay as
// PartialConfig::empty() leaves it.
struct BabelCase {
    const char* name;
    std::string text;
    Paths locale_dirs;
    Texts extra_keywords;
    Texts jinja_extensions;
    std::optional<std::string> default_locale;
};

class BabelCfgTable : public ::testing::TestWithParam<BabelCase> {};

TEST_P(BabelCfgTable, ReadsTheVorlaneSection) {
    const BabelCase& c = GetParam();
    // Starting from the empty config means a parse that also sets any other field fails the
    // comparison.
    PartialConfig expected = PartialConfig::empty();
    expected.locale_dirs = c.locale_dirs;
    expected.extra_keywords = c.extra_keywords;
    expected.jinja_extensions = c.jinja_extensions;
    expected.default_locale = c.default_locale;
    EXPECT_EQ(parse_babel_cfg(c.text), expected);
}

// The rows fix these rules. A header opens the section only if it is exactly [vorlane] after
// trimming, and it is case-sensitive. Any later header closes it, and a repeated section acts as
// one. Keys are trimmed, including Unicode blanks, and split at the first '='. '#' and ';' start
// comments only at line start. All leading and trailing double quotes come off the whole value
// before the comma split, so "_l", "_n" keeps inner quotes. Blank items are dropped ('a, ,b   '
// gives a and b). A repeated key replaces the earlier one.
INSTANTIATE_TEST_SUITE_P(
    Quirks, BabelCfgTable,
    ::testing::Values(
        BabelCase{"empty_text", "", {}, {}, {}, std::nullopt},
        BabelCase{"keys_outside_section_ignored",
                  "locale_dirs = a\n[python: **.py]\nlocale_dirs = b\n",
                  {},
                  {},
                  {},
                  std::nullopt},
        BabelCase{"all_four_keys",
                  "[vorlane]\nlocale_dirs = loc\nextra_keywords = lazy_gettext, _l\njinja_extensions = .html,.txt\n"
                  "default_locale = en\n",
                  {"loc"},
                  {"lazy_gettext", "_l"},
                  {".html", ".txt"},
                  "en"},
        BabelCase{"blank_middle_item_and_trailing_blanks",
                  "[vorlane]\nlocale_dirs = a, ,b   \n",
                  {"a", "b"},
                  {},
                  {},
                  std::nullopt},
        BabelCase{"value_in_double_quotes",
                  "[vorlane]\nlocale_dirs = \"my locales\"\n",
                  {"my locales"},
                  {},
                  {},
                  std::nullopt},
        BabelCase{"only_outer_quotes_stripped",
                  "[vorlane]\nextra_keywords = \"_l\", \"_n\"\n",
                  {},
                  {"_l\"", "\"_n"},
                  {},
                  std::nullopt},
        BabelCase{"many_outer_quotes_stripped", "[vorlane]\ndefault_locale = \"\"\"de\"\"\n", {}, {}, {}, "de"},
        BabelCase{"nothing_after_equals_gives_present_empty_locale", "[vorlane]\ndefault_locale =\n", {}, {}, {}, ""},
        BabelCase{"hash_after_value_is_part_of_value",
                  "[vorlane]\ndefault_locale = de # German\n",
                  {},
                  {},
                  {},
                  "de # German"},
        BabelCase{"split_at_first_equals", "[vorlane]\ndefault_locale = a=b = c\n", {}, {}, {}, "a=b = c"},
        BabelCase{"comment_lines_skipped",
                  "[vorlane]\n# default_locale = x\n; default_locale = y\n  #x=1\n",
                  {},
                  {},
                  {},
                  std::nullopt},
        BabelCase{"line_without_equals_skipped", "[vorlane]\nlocale_dirs\ndefault_locale = fr\n", {}, {}, {}, "fr"},
        BabelCase{"header_with_outer_blanks_opens_section", "  [vorlane]\t\ndefault_locale = fr\n", {}, {}, {}, "fr"},
        BabelCase{"header_with_inner_blanks_does_not", "[ vorlane ]\ndefault_locale = fr\n", {}, {}, {}, std::nullopt},
        BabelCase{"header_other_case_does_not", "[Vorlane]\ndefault_locale = fr\n", {}, {}, {}, std::nullopt},
        BabelCase{"later_header_closes_section",
                  "[vorlane]\ndefault_locale = fr\n[jinja2: **.html]\nlocale_dirs = x\n",
                  {},
                  {},
                  {},
                  "fr"},
        BabelCase{"second_line_replaces_first",
                  "[vorlane]\nlocale_dirs = a, b\nlocale_dirs = c\n",
                  {"c"},
                  {},
                  {},
                  std::nullopt},
        BabelCase{"two_sections_act_as_one",
                  "[vorlane]\nlocale_dirs = a\n[x]\n[vorlane]\ndefault_locale = de\n",
                  {"a"},
                  {},
                  {},
                  "de"},
        BabelCase{"keys_are_case_sensitive_and_trimmed",
                  "[vorlane]\n  Locale_Dirs = a\n default_locale\t= de\n",
                  {},
                  {},
                  {},
                  "de"},
        BabelCase{"crlf_line_endings", "[vorlane]\r\nlocale_dirs = a\r\ndefault_locale = de\r\n", {"a"}, {}, {}, "de"},
        BabelCase{"last_line_without_newline", "[vorlane]\ndefault_locale = pt", {}, {}, {}, "pt"},
        BabelCase{"unicode_white_space_trimmed", "[vorlane]\n\u00a0default_locale\u2003= de\u3000\n", {}, {}, {}, "de"},
        BabelCase{"keys_only_toml_knows_are_ignored",
                  "[vorlane]\ndomains = a\npybabel_path = /x\n",
                  {},
                  {},
                  {},
                  std::nullopt},
        BabelCase{"empty_list_value_gives_empty_list",
                  "[vorlane]\nlocale_dirs = a\nlocale_dirs = , ,\n",
                  {},
                  {},
                  {},
                  std::nullopt}),
    [](const ::testing::TestParamInfo<BabelCase>& info) { return std::string(info.param.name); });

// A row for read_babel_cfg: the text and every problem it must yield, in order.
struct BabelProblemCase {
    const char* name;
    std::string text;
    std::vector<ConfigProblem> expected;  // the file left empty
};

// Builds the expected problem for one skipped line: no file path, because the reader only sees
// text; a line counted from 1; the key, empty when the line has no '='; and ConfigIgnored::Key.
ConfigProblem skipped(std::uint32_t line, std::string key, std::string message) {
    return ConfigProblem{{}, line, std::move(key), std::move(message), ConfigIgnored::Key};
}

class BabelCfgProblems : public ::testing::TestWithParam<BabelProblemCase> {};

TEST_P(BabelCfgProblems, ReportsSkippedLinesOfTheSection) {
    const BabelProblemCase& c = GetParam();
    BabelCfgReading reading = read_babel_cfg(c.text);
    // The config part of the reading must equal parse_babel_cfg's result, so reporting problems
    // never changes what is loaded.
    EXPECT_EQ(reading.source, parse_babel_cfg(c.text));
    EXPECT_EQ(reading.problems, c.expected);
}

// Only lines inside [vorlane] can yield problems, and other sections are never checked. Comments,
// blank lines and an empty value are valid. Keys that belong to the TOML files get a message
// pointing there rather than 'unknown key'. CRLF lines are counted like LF lines.
INSTANTIATE_TEST_SUITE_P(
    Problems, BabelCfgProblems,
    ::testing::Values(
        BabelProblemCase{"valid_section_and_comments_have_none",
                         "[vorlane]\nlocale_dirs = a\n# domains = x\n; note\n\ndefault_locale =\n",
                         {}},
        BabelProblemCase{
            "other_sections_are_babels_own", "[python: **.py]\nencoding = utf-8\n[extractors]\nx: y\n[vorlane]\n", {}},
        BabelProblemCase{"unknown_key",
                         "[python: **.py]\n[vorlane]\nlocale_dir = a\n",
                         {skipped(3, "locale_dir", "unknown key 'locale_dir' in [vorlane]")}},
        BabelProblemCase{
            "toml_only_keys_named_as_such",
            "[vorlane]\r\ndomains = a\r\ndiagnostics.ignore = po/fuzzy\r\n",
            {skipped(2, "domains",
                     "'domains' is read from vorlane.toml or [tool.vorlane] in pyproject.toml, not from babel.cfg"),
             skipped(3, "diagnostics.ignore",
                     "'diagnostics.ignore' is read from vorlane.toml or [tool.vorlane] in pyproject.toml, not from "
                     "babel.cfg")}},
        BabelProblemCase{"line_without_equals",
                         "[vorlane]\n  locale_dirs: src/app/translations\n",
                         {skipped(2, "", "line 'locale_dirs: src/app/translations' in [vorlane] has no '='")}}),
    [](const ::testing::TestParamInfo<BabelProblemCase>& info) { return std::string(info.param.name); });

// Every keyword item is kept with its line, as written, for the caller that
// knows which names a call can have; nothing else of the section is a name.
TEST(BabelCfgNames, EachKeywordItemWithItsLine) {
    const BabelCfgReading reading = read_babel_cfg(
        "[vorlane]\nlocale_dirs = a, b\nextra_keywords = lazy_gettext:1, [\"_l\"]\n"
        "[python: **.py]\nextra_keywords = outside\n[vorlane]\n\nextra_keywords = _x  # note\n");
    // Builds one expected entry; the empty braces are fields this check leaves at their defaults.
    const auto keyword = [](std::uint32_t line, std::string name) {
        return ConfiguredName{ConfiguredName::Kind::Keyword, {}, line, "extra_keywords", std::move(name), {}};
    };
    EXPECT_EQ(reading.names, (std::vector<ConfiguredName>{keyword(3, "lazy_gettext:1"), keyword(3, "[\"_l\"]"),
                                                          keyword(8, "_x  # note")}));
    // A section without extra_keywords gives no names at all.
    EXPECT_TRUE(read_babel_cfg("[vorlane]\nlocale_dirs = a\n").names.empty());
}

}  // namespace
}  // namespace vorlane
