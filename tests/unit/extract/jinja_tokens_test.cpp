// Tokens of the Jinja2 grammar and its raw-content scanner.
#include "extract/jinja_extractor.h"
#include "test_support/syntax_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorlane {
namespace {

using test::dump_template;
using test::node_kinds;
using test::parse_template;

struct GoldenCase {
    std::string text;
    const char* dump;
};

void expect_goldens(const std::vector<GoldenCase>& cases, bool with_anonymous = false) {
    for (const auto& c : cases) {
        EXPECT_EQ(dump_template(c.text, with_anonymous), c.dump) << "template: " << c.text;
    }
}

bool contains_kind(TSNode root, const std::string& kind) {
    const auto kinds = node_kinds(root);
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

TEST(JinjaTokens, DelimitersWithDashes) {
    expect_goldens({
        {"{{- x -}}", "(source_file@0-9 (print@0-9 (print_begin@0-3) (identifier@4-5) (print_end@5-9)))"},
        {"{%- raw -%}a{%- endraw -%}",
         "(source_file@0-26 (raw_statement@0-26 (raw_open@0-11 (statement_begin@0-3) (raw_keyword@4-7) "
         "(statement_end@7-11)) (raw_content@11-12) (raw_close@12-26 (statement_begin@12-15) (endraw_keyword@15-22) "
         "(statement_end@22-26))))"},
        {"{#- c -#}",
         "(source_file@0-9 (comment@0-9 (comment_begin@0-3) body:(comment_content@3-6) (comment_end@6-9)))"},
    });
    // "{%+" is "{%" followed by a stray "+".
    const auto parsed = parse_template("{%+ x %}{% endx %}");
    EXPECT_TRUE(ts_node_has_error(parsed.root()));
    const TSNode begin = ts_node_named_child(ts_node_named_child(ts_node_named_child(parsed.root(), 0), 0), 0);
    EXPECT_STREQ(ts_node_type(begin), "statement_begin");
    EXPECT_EQ(ts_node_end_byte(begin), 2u);
}

TEST(JinjaTokens, TextIsCutAtEveryBrace) {
    expect_goldens({{"a {b} c", "(source_file@0-7 (text@0-2) (text@2-4) (text@4-7))"}});
}

TEST(JinjaTokens, WhitespaceJoinsTheFollowingToken) {
    expect_goldens(
        {
            // The print end takes the blank before it; "orange" is a name, " or" the operator.
            {"{{ orange }}{{ a or b }}",
             "(source_file@0-24 (print@0-12 (print_begin@0-2) (identifier@3-9) (print_end@9-12)) "
             "(print@12-24 (print_begin@12-14) (binary_expression@15-21 left:(identifier@15-16) "
             "operator:(\"or\"@16-19) right:(identifier@20-21)) (print_end@21-24)))"},
            // The pipe is hidden; the filter name starts at its first letter.
            {"{{ x | f }}",
             "(source_file@0-11 (print@0-11 (print_begin@0-2) (filter@3-8 value:(identifier@3-4) "
             "filter:(filter_name@7-8 name:(identifier@7-8))) (print_end@8-11)))"},
        },
        true);
}

TEST(JinjaTokens, KeywordsWinOverNames) {
    expect_goldens({
        // Right after "{%", "iffy" is `if` with the condition "fy".
        {"{% iffy %}{% endif %}",
         "(source_file@0-21 (if_statement@0-21 (if_open@0-10 (statement_begin@0-2) (if_keyword@3-5) "
         "condition:(identifier@5-7) (statement_end@7-10)) (if_close@10-21 (statement_begin@10-12) "
         "(endif_keyword@13-18) (statement_end@18-21))))"},
        // "isx" after an expression is `is` followed by the test "x".
        {"{{ a isx }}",
         "(source_file@0-11 (print@0-11 (print_begin@0-2) (test_expression@3-8 value:(identifier@3-4) "
         "(is_keyword@4-7) test:(identifier@7-8)) (print_end@8-11)))"},
        // Inside a custom block "end" alone opens a nested block; "endx" closes it.
        {"{% cache %}{% end %}{% endx %}{% endcache %}",
         "(source_file@0-44 (custom_statement@0-44 (custom_open@0-11 (statement_begin@0-2) name:(identifier@3-8) "
         "(statement_end@9-11)) (custom_statement@11-30 (custom_open@11-20 (statement_begin@11-13) "
         "name:(identifier@14-17) (statement_end@18-20)) (custom_close@20-30 (statement_begin@20-22) "
         "name:(identifier@23-27) (statement_end@27-30))) (custom_close@30-44 (statement_begin@30-32) "
         "name:(identifier@33-41) (statement_end@41-44))))"},
    });
    // Inside an "if" body "elsewhere" is `else` followed by a stray name.
    const auto parsed = parse_template("{% if a %}{% elsewhere %}{% endif %}");
    EXPECT_TRUE(ts_node_has_error(parsed.root()));
    EXPECT_TRUE(contains_kind(parsed.root(), "else_keyword"));
}

TEST(JinjaTokens, Numbers) {
    expect_goldens({
        {"{{ 007 }}{{ 0.5 }}{{ 1e10 }}{{ 1E-3 }}{{ 0x1F }}{{ 0o17 }}{{ 0b101 }}",
         "(source_file@0-69 (print@0-9 (print_begin@0-2) (number@3-6) (print_end@6-9)) (print@9-18 "
         "(print_begin@9-11) (number@12-15) (print_end@15-18)) (print@18-28 (print_begin@18-20) (number@21-25) "
         "(print_end@25-28)) (print@28-38 (print_begin@28-30) (number@31-35) (print_end@35-38)) (print@38-48 "
         "(print_begin@38-40) (number@41-45) (print_end@45-48)) (print@48-58 (print_begin@48-50) (number@51-55) "
         "(print_end@55-58)) (print@58-69 (print_begin@58-60) (number@61-66) (print_end@66-69)))"},
    });
    // "1." is the number "1" and a dot.
    const auto parsed = parse_template("{{ 1. }}");
    EXPECT_TRUE(ts_node_has_error(parsed.root()));
    EXPECT_TRUE(contains_kind(parsed.root(), "number"));
}

TEST(JinjaTokens, Strings) {
    expect_goldens(
        {
            {"{{ \"a\\\"b\" }}",
             "(source_file@0-12 (print@0-12 (print_begin@0-2) (string@3-9 (\"\"\"@3-4) (\"\"\"@8-9)) "
             "(print_end@9-12)))"},
            {"{{ 'a\nb' }}",
             "(source_file@0-11 (print@0-11 (print_begin@0-2) (string@3-8 (\"'\"@3-4) (\"'\"@7-8)) (print_end@8-11)))"},
            {"{{ 'say \"hi\"' }}{{ \"it's\" }}",
             "(source_file@0-28 (print@0-16 (print_begin@0-2) (string@3-13 (\"'\"@3-4) (\"'\"@12-13)) "
             "(print_end@13-16)) (print@16-28 (print_begin@16-18) (string@19-25 (\"\"\"@19-20) (\"\"\"@24-25)) "
             "(print_end@25-28)))"},
        },
        true);
}

TEST(JinjaTokens, Comments) {
    expect_goldens({
        {"{# a-b #}",
         "(source_file@0-9 (comment@0-9 (comment_begin@0-2) body:(comment_content@2-7) (comment_end@7-9)))"},
        // No content: the end takes the blank.
        {"{# #}", "(source_file@0-5 (comment@0-5 (comment_begin@0-2) (comment_end@2-5)))"},
    });

    // "##" is a pair inside the content, so the comment does not close.
    const auto pair = parse_template("{# a ##}");
    EXPECT_TRUE(ts_node_has_error(pair.root()));
    const TSNode content = ts_node_child_by_field_name(ts_node_named_child(pair.root(), 0), "body", 4);
    EXPECT_EQ(ts_node_end_byte(content), 8u);

    // The content stops before "-#", and "-#b" is no comment end.
    const auto dash = parse_template("{# a -#b #}");
    EXPECT_TRUE(ts_node_has_error(dash.root()));
}

TEST(JinjaRawScanner, ClosingTags) {
    expect_goldens({
        {"{% raw %} {{ x }} {% endraw %}",
         "(source_file@0-30 (raw_statement@0-30 (raw_open@0-9 (statement_begin@0-2) (raw_keyword@3-6) "
         "(statement_end@6-9)) (raw_content@9-18) (raw_close@18-30 (statement_begin@18-20) (endraw_keyword@20-27) "
         "(statement_end@27-30))))"},
        // An empty raw block has no content node.
        {"{% raw %}{%endraw%}",
         "(source_file@0-19 (raw_statement@0-19 (raw_open@0-9 (statement_begin@0-2) (raw_keyword@3-6) "
         "(statement_end@6-9)) (raw_close@9-19 (statement_begin@9-11) (endraw_keyword@11-17) (statement_end@17-19))))"},
        {"{% raw %}a{%- endraw %}",
         "(source_file@0-23 (raw_statement@0-23 (raw_open@0-9 (statement_begin@0-2) (raw_keyword@3-6) "
         "(statement_end@6-9)) (raw_content@9-10) (raw_close@10-23 (statement_begin@10-13) (endraw_keyword@13-20) "
         "(statement_end@20-23))))"},
        // Tabs and line breaks between "{%" and the word are skipped.
        {"{% raw %}a{%\t\n endraw %}",
         "(source_file@0-24 (raw_statement@0-24 (raw_open@0-9 (statement_begin@0-2) (raw_keyword@3-6) "
         "(statement_end@6-9)) (raw_content@9-10) (raw_close@10-24 (statement_begin@10-12) (endraw_keyword@12-21) "
         "(statement_end@21-24))))"},
        // A partly matched tag is content.
        {"{% raw %}a{% end %}b{% endraw %}",
         "(source_file@0-32 (raw_statement@0-32 (raw_open@0-9 (statement_begin@0-2) (raw_keyword@3-6) "
         "(statement_end@6-9)) (raw_content@9-20) (raw_close@20-32 (statement_begin@20-22) (endraw_keyword@22-29) "
         "(statement_end@29-32))))"},
        // A NUL byte is ordinary content.
        {std::string("{% raw %}a\0b{% endraw %}", 24),
         "(source_file@0-24 (raw_statement@0-24 (raw_open@0-9 (statement_begin@0-2) (raw_keyword@3-6) "
         "(statement_end@6-9)) (raw_content@9-12) (raw_close@12-24 (statement_begin@12-14) (endraw_keyword@14-21) "
         "(statement_end@21-24))))"},
    });

    // "endraw" needs no word boundary: the content ends before "{% endrawx".
    const auto suffix = parse_template("{% raw %}a{% endrawx %}");
    const TSNode content = ts_node_named_child(ts_node_named_child(suffix.root(), 0), 1);
    EXPECT_STREQ(ts_node_type(content), "raw_content");
    EXPECT_EQ(ts_node_end_byte(content), 10u);
}

// Without a closing tag the content runs to the end of the template.
TEST(JinjaRawScanner, ContentRunsToTheEnd) {
    const std::vector<std::string> cases = {
        "{% raw %}a{%+ endraw %}",  // "+" is no allowed marker
        "{% raw %}a{%\v endraw %}",  // vertical tab is not skipped
        "{% raw %}abc",
        "{% raw %}{{ _('x') }}",
        "{% raw %}a{",
    };
    for (const auto& text : cases) {
        const auto parsed = parse_template(text);
        EXPECT_TRUE(ts_node_has_error(parsed.root())) << text;
        bool found = false;
        for (const auto& kind : node_kinds(parsed.root())) found = found || kind == "raw_content";
        EXPECT_TRUE(found) << text;
        // The last leaf is the content, ending at the end of the text.
        TSNode last = parsed.root();
        while (ts_node_child_count(last) > 0) last = ts_node_child(last, ts_node_child_count(last) - 1);
        EXPECT_STREQ(ts_node_type(last), "raw_content") << text;
        EXPECT_EQ(ts_node_start_byte(last), 9u) << text;
        EXPECT_EQ(ts_node_end_byte(last), text.size()) << text;
    }
}

}  // namespace
}  // namespace vorlane
