/*
 * Pins the exact text of describe_config_problem and toml_key_text. A described problem is the
 * path, then ':line' only when a line is known, then the message. A suffix follows, chosen by
 * ConfigIgnored: ' (ignored)' for Key, '; the whole file is ignored' for WholeFile and nothing for
 * Nothing.
 */
#include "config/config_problem.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlane {
namespace {

struct DescribeCase {
    const char* name;
    ConfigProblem problem;
    std::string expected;
};

class DescribeConfigProblem : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeConfigProblem, WritesOneLine) {
    EXPECT_EQ(describe_config_problem(GetParam().problem), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DescribeConfigProblem,
    ::testing::Values(
        DescribeCase{"key_with_line",
                     {"/p/vorlane.toml", 3, "locale_dir", "unknown key 'locale_dir'", ConfigIgnored::Key},
                     "/p/vorlane.toml:3: unknown key 'locale_dir' (ignored)"},
        DescribeCase{
            "whole_file_without_line",
            {"/p/vorlane.toml", std::nullopt, "", "cannot be read (not a regular file)", ConfigIgnored::WholeFile},
            "/p/vorlane.toml: cannot be read (not a regular file); the whole file is ignored"},
        DescribeCase{"line_breaks_and_controls_escaped",
                     {"/p\nq/vorlane.toml", 1, "", "cannot be parsed (saw '\r\n\t\x1b')", ConfigIgnored::WholeFile},
                     "/p\\nq/vorlane.toml:1: cannot be parsed (saw '\\r\\n\\t\\u001B'); the whole file is ignored"},
        DescribeCase{"value_that_says_its_own_consequence",
                     {"/p/vorlane.toml", 5, "diagnostics.severity", "unknown severity 'x'; check reports warnings",
                      ConfigIgnored::Nothing},
                     "/p/vorlane.toml:5: unknown severity 'x'; check reports warnings"},
        DescribeCase{"invalid_utf8_replaced",
                     {"/p/\xff/babel.cfg", 2, "k", "unknown key 'k'", ConfigIgnored::Key},
                     "/p/\xef\xbf\xbd/babel.cfg:2: unknown key 'k' (ignored)"}),
    [](const ::testing::TestParamInfo<DescribeCase>& info) { return std::string(info.param.name); });

// Letters, digits, '-' and '_' stay bare. A dot, a slash, non-ASCII letters or the empty key bring
// double quotes, with quote, backslash and newline escaped inside.
TEST(TomlKeyText, QuotesOnlyWhatABareKeyCannotHold) {
    EXPECT_EQ(toml_key_text("locale_dirs"), "locale_dirs");
    EXPECT_EQ(toml_key_text("a-B_9"), "a-B_9");
    EXPECT_EQ(toml_key_text("po/fuzzy"), "\"po/fuzzy\"");
    EXPECT_EQ(toml_key_text("a.b"), "\"a.b\"");
    EXPECT_EQ(toml_key_text(""), "\"\"");
    EXPECT_EQ(toml_key_text("say \"hi\"\\\n"), "\"say \\\"hi\\\"\\\\\\n\"");
    EXPECT_EQ(toml_key_text("\xc3\xa9t\xc3\xa9"), "\"\xc3\xa9t\xc3\xa9\"");
}

}  // namespace
}  // namespace vorlane
