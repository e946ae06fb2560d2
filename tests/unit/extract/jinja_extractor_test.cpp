// The Jinja2 extractor: prints, trans blocks, string values and robustness.
#include "extract/jinja_extractor.h"
#include "test_support/extract_printers.h"
#include "test_support/syntax_dump.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vorlane {
namespace {

using K = KeywordKind;

ByteRange on(std::uint32_t line, std::uint32_t from, std::uint32_t to) { return ByteRange{{line, from}, {line, to}}; }
ByteRange span(std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2) {
    return ByteRange{{l1, c1}, {l2, c2}};
}

// Builds an expected record.
struct Record {
    ExtractedCall c;
    explicit Record(ByteRange range, K kind = K::Gettext) {
        c.range = range;
        c.keyword = kind;
    }
    Record& id(std::string value, std::optional<ByteRange> range) {
        c.msgid = std::move(value);
        c.msgid_range = range;
        return *this;
    }
    Record& concat(std::string value, ByteRange range) {
        id(std::move(value), range);
        c.implicit_concat = true;
        return *this;
    }
    Record& non_constant(ByteRange range) {
        c.issue = ExtractIssue::NonConstantId;
        c.issue_range = range;
        return *this;
    }
    Record& ctx(std::string value) {
        c.msgctxt = std::move(value);
        return *this;
    }
    Record& plural(std::string value) {
        c.msgid_plural = std::move(value);
        return *this;
    }
    Record& domain(std::string value) {
        c.domain = std::move(value);
        return *this;
    }
    operator ExtractedCall() const { return c; }
};

struct Case {
    std::string template_text;
    std::vector<ExtractedCall> expected;
};

void expect_cases(const std::vector<Case>& cases, const KeywordMap& keywords = {}) {
    for (const auto& c : cases) {
        EXPECT_EQ(extract_jinja(c.template_text, keywords), c.expected) << "template: " << c.template_text;
    }
}

TEST(JinjaExtractor, Prints) {
    expect_cases({
        // The range covers the call only; the msgid range the literal with its quotes.
        {"{{ _('a') }}", {Record(on(0, 3, 9)).id("a", on(0, 5, 8))}},
        {"{{ _('a') | upper }}", {Record(on(0, 3, 9)).id("a", on(0, 5, 8))}},
        // Blanks after "(" and "," are skipped: ranges start at the quote.
        {"{{ _( 'a' ) }}", {Record(on(0, 3, 11)).id("a", on(0, 6, 9))}},
        {"{{ ngettext('a', 'b', n) }}", {Record(on(0, 3, 24), K::Ngettext).id("a", on(0, 12, 15)).plural("b")}},
        {"{{ pgettext('menu', 'Open') }}", {Record(on(0, 3, 27), K::Pgettext).ctx("menu").id("Open", on(0, 20, 26))}},
        {"{{ dgettext('errors', 'E') }}", {Record(on(0, 3, 26), K::Dgettext).domain("errors").id("E", on(0, 22, 25))}},
        // A variable is no constant; a keyword argument takes no position.
        {"{{ _(name) }}", {Record(on(0, 3, 10)).non_constant(on(0, 5, 9))}},
        {"{{ _(x=1, 'a') }}", {Record(on(0, 3, 14)).id("a", on(0, 10, 13))}},
        {"{{ _('a', x=1) }}", {Record(on(0, 3, 14)).id("a", on(0, 5, 8))}},
        {"{{ _() }}", {Record(on(0, 3, 6))}},
        // A keyword called as a method.
        {"{{ i18n.gettext('a') }}", {Record(on(0, 3, 20)).id("a", on(0, 16, 19))}},
        // Only the first call of a print counts, whatever its name.
        {"{{ _('a') ~ _('b') }}", {Record(on(0, 3, 9)).id("a", on(0, 5, 8))}},
        {"{{ _('a').upper() }}", {}},
        {"{{ f(_('a')) }}", {}},
        {"{{ user.name }}", {}},
        // Calls in tag expressions are not extracted; prints in tag bodies are.
        {"{% set x = _('a') %}{% if _('b') %}{{ _('c') }}{% endif %}", {Record(on(0, 38, 44)).id("c", on(0, 40, 43))}},
        // Columns count UTF-8 bytes; lines count from 0.
        {"é {{ _('x') }}\n  {{ _(\"y\") }}",
         {Record(on(0, 6, 12)).id("x", on(0, 8, 11)), Record(on(1, 5, 11)).id("y", on(1, 7, 10))}},
        // A string that is not valid UTF-8 gives neither msgid nor issue.
        {"{{ _('\xff') }}", {Record(on(0, 3, 9))}},
    });
}

// Jinja2 reads adjacent string literals as one (pybabel extracts
// `_("a" "b")` as "ab"): every positional argument joins its run, over the
// range of the whole run.
TEST(JinjaExtractor, AdjacentLiteralsAreOneArgument) {
    expect_cases({
        {"{{ _(\"a\" \"b\") }}", {Record(on(0, 3, 13)).concat("ab", on(0, 5, 12))}},
        // Longer runs, mixed quotes, no blank between, escapes in each part.
        {"{{ _(\"a\" 'b' \"c\") }}", {Record(on(0, 3, 17)).concat("abc", on(0, 5, 16))}},
        {"{{ _(\"a\"'b') }}", {Record(on(0, 3, 12)).concat("ab", on(0, 5, 11))}},
        {R"({{ _('it\'s ' "\"x\"") }})", {Record(on(0, 3, 22)).concat("it's \"x\"", on(0, 5, 21))}},
        // A run across lines.
        {"{{ _(\"a\"\n    \"b\") }}", {Record(span(0, 3, 1, 8)).concat("ab", span(0, 5, 1, 7))}},
        // Plural, context and domain join too; only the msgid marks the record.
        {"{{ ngettext(\"a\" \"b\", \"c\" 'd', n) }}",
         {Record(on(0, 3, 32), K::Ngettext).concat("ab", on(0, 12, 19)).plural("cd")}},
        {"{{ pgettext(\"ctx \" \"x\", \"m\" \"n\") }}",
         {Record(on(0, 3, 32), K::Pgettext).ctx("ctx x").concat("mn", on(0, 24, 31))}},
        {"{{ dgettext(\"do\" \"main\", \"m\") }}",
         {Record(on(0, 3, 29), K::Dgettext).domain("domain").id("m", on(0, 25, 28))}},
        {"{{ i18n.gettext(\"a\" \"b\") }}", {Record(on(0, 3, 24)).concat("ab", on(0, 16, 23))}},
        // A keyword argument's run takes no position.
        {"{{ _(\"m\", x=\"a\" \"b\") }}", {Record(on(0, 3, 20)).id("m", on(0, 5, 8))}},
        // Joined with anything else the argument is no constant, over its whole text.
        {"{{ _(\"a\" ~ x) }}", {Record(on(0, 3, 13)).non_constant(on(0, 5, 12))}},
        {"{{ _(\"a\" \"b\" ~ x) }}", {Record(on(0, 3, 17)).non_constant(on(0, 5, 16))}},
        {"{{ _(\"a\" \"b\" + \"c\") }}", {Record(on(0, 3, 19)).non_constant(on(0, 5, 18))}},
        {"{{ _(\"a\" \"b\"|e) }}", {Record(on(0, 3, 15)).non_constant(on(0, 5, 14))}},
        // Not a run of literals: what the parser placed as the argument counts alone.
        {"{{ _(\"a\" (x)) }}", {Record(on(0, 3, 13)).non_constant(on(0, 9, 12))}},
        {"{{ _(x \"a\") }}", {Record(on(0, 3, 11)).id("a", on(0, 7, 10))}},
        {"{{ ngettext(\"a\", , \"b\" \"c\") }}",
         {Record(on(0, 3, 27), K::Ngettext).id("a", on(0, 12, 15)).plural("c")}},
        // One part that does not parse leaves the msgid absent, without an issue.
        {"{{ _('\xff' 'b') }}", {Record(on(0, 3, 13))}},
    });
}

TEST(JinjaExtractor, ExtraKeywords) {
    const KeywordMap keywords{{"translate", K::Gettext}};
    expect_cases({{"{{ translate('a') }}", {Record(on(0, 3, 17)).id("a", on(0, 13, 16))}}}, keywords);
    expect_cases({{"{{ translate('a') }}", {}}});
}

TEST(JinjaExtractor, TransBlocks) {
    expect_cases({
        // A print of a plain name becomes a placeholder; the range spans the block.
        {"{% trans %}Hello {{ name }}!{% endtrans %}", {Record(on(0, 0, 42)).id("Hello %(name)s!", on(0, 11, 28))}},
        // Whitespace runs collapse to one blank, the ends are trimmed, trimmed or not.
        {"{% trans %}\n   Hello   \n\t world  {% endtrans %}",
         {Record(span(0, 0, 2, 23)).id("Hello world", span(0, 11, 2, 9))}},
        // A no-break space is whitespace too.
        {"{% trans trimmed %} a\u00a0 b {% endtrans %}", {Record(on(0, 0, 40)).id("a b", on(0, 19, 26))}},
        // Any other print is kept verbatim, braces and inner blanks included.
        {"{% trans %}Hi {{  user.name }} and {{ n|e }}{% endtrans %}",
         {Record(on(0, 0, 58)).id("Hi {{ user.name }} and {{ n|e }}", on(0, 11, 44))}},
        // A call inside the body is part of the text, not a record of its own.
        {"{% trans %}{{ _('x') }}{% endtrans %}", {Record(on(0, 0, 37)).id("{{ _('x') }}", on(0, 11, 23))}},
        {"{% trans count=n %}One{% pluralize %}{{ count }} items{% endtrans %}",
         {Record(on(0, 0, 68), K::Ngettext).id("One", on(0, 19, 22)).plural("%(count)s items")}},
        {"{% trans 'menu' %}Open{% endtrans %}",
         {Record(on(0, 0, 36), K::Pgettext).ctx("menu").id("Open", on(0, 18, 22))}},
        {"{% trans \"ctx\" n=1 %}One{% pluralize n %}Many{% endtrans %}",
         {Record(on(0, 0, 59), K::Npgettext).ctx("ctx").id("One", on(0, 21, 24)).plural("Many")}},
        // An empty body has the empty msgid and no msgid range.
        {"{% trans %}{% endtrans %}", {Record(on(0, 0, 25)).id("", std::nullopt)}},
        {"{% trans %}{% pluralize %}{% endtrans %}",
         {Record(on(0, 0, 40), K::Ngettext).id("", std::nullopt).plural("")}},
    });
}

// Percent signs and whitespace control as Jinja2 reads them: every msgid and
// plural here is what pybabel extracts from the same template. The msgid
// range still spans the body nodes, stripped whitespace included.
TEST(JinjaExtractor, TransBlocksPercentAndWhitespaceControl) {
    expect_cases({
        // With variables the translation is %-formatted, so "%" is written "%%";
        // one already written "%%" becomes "%%%%".
        {"{% trans %}{{ x }} is 50% done{% endtrans %}",
         {Record(on(0, 0, 44)).id("%(x)s is 50%% done", on(0, 11, 30))}},
        {"{% trans %}{{ x }} at 50%%{% endtrans %}", {Record(on(0, 0, 40)).id("%(x)s at 50%%%%", on(0, 11, 26))}},
        // Without variables the text stays as written.
        {"{% trans %}50% done{% endtrans %}", {Record(on(0, 0, 33)).id("50% done", on(0, 11, 19))}},
        {"{% trans %}50%% done{% endtrans %}", {Record(on(0, 0, 34)).id("50%% done", on(0, 11, 20))}},
        // A name only assigned in the opening tag is no variable of the text.
        {"{% trans x=1 %}50%{% endtrans %}", {Record(on(0, 0, 32)).id("50%", on(0, 15, 18))}},
        // A print in either part doubles the "%" of both.
        {"{% trans count=n %}One at 5%{% pluralize %}{{ count }} at 5%{% endtrans %}",
         {Record(on(0, 0, 74), K::Ngettext).id("One at 5%%", on(0, 19, 28)).plural("%(count)s at 5%%")}},
        {"{% trans count=n %}One at 5%{% pluralize %}Many at 5%{% endtrans %}",
         {Record(on(0, 0, 67), K::Ngettext).id("One at 5%", on(0, 19, 28)).plural("Many at 5%")}},
        {"{% trans trimmed %}{{ x }}\n  is 50%\n done{% endtrans %}",
         {Record(span(0, 0, 2, 19)).id("%(x)s is 50%% done", span(0, 19, 2, 5))}},
        {"{% trans \"ctx\" %}{{ x -}} 100%{% endtrans %}",
         {Record(on(0, 0, 44), K::Pgettext).ctx("ctx").id("%(x)s100%%", on(0, 17, 30))}},
        // "-}}" strips the whitespace after the print, "{{-" the whitespace before it.
        {"{% trans %}{{ x -}} <b>glued</b>{% endtrans %}",
         {Record(on(0, 0, 46)).id("%(x)s<b>glued</b>", on(0, 11, 32))}},
        {"{% trans %}{{ x-}} y{% endtrans %}", {Record(on(0, 0, 34)).id("%(x)sy", on(0, 11, 20))}},
        {"{% trans %}a {{- x }} b{% endtrans %}", {Record(on(0, 0, 37)).id("a%(x)s b", on(0, 11, 23))}},
        {"{% trans %}{{ x -}}   {{ y }}{% endtrans %}", {Record(on(0, 0, 43)).id("%(x)s%(y)s", on(0, 11, 29))}},
        {"{% trans %}{{ x -}}\n   {{- y }}{% endtrans %}",
         {Record(span(0, 0, 1, 25)).id("%(x)s%(y)s", span(0, 11, 1, 11))}},
        // Text is cut at every "{": the stripping goes on into the next piece.
        {"{% trans %}{{ x -}}  {b {{ y }}{% endtrans %}", {Record(on(0, 0, 45)).id("%(x)s{b %(y)s", on(0, 11, 31))}},
        // Python's whitespace: Unicode spaces and the separators U+001C to U+001F.
        {"{% trans %}{{ x -}}\u00a0\u2003y {{x}}\x1c{{- y }}{% endtrans %}",
         {Record(on(0, 0, 54)).id("%(x)sy %(x)s%(y)s", on(0, 11, 40))}},
        // At the tags of the block the whitespace goes anyway.
        {"{% trans %}{{ n }} a {%- pluralize -%} b {{- n }}{% endtrans %}",
         {Record(on(0, 0, 63), K::Ngettext).id("%(n)s a", on(0, 11, 21)).plural("b%(n)s")}},
        {"{%- trans -%}  {{ x }} a  {%- endtrans -%}", {Record(on(0, 0, 42)).id("%(x)s a", on(0, 13, 26))}},
    });
}

TEST(JinjaExtractor, BrokenTransBlocks) {
    expect_cases({
        // A closing tag cut short still closes the block.
        {"{% trans %}Hello {{ name }}{% endtrans", {Record(on(0, 0, 38)).id("Hello %(name)s", on(0, 11, 27))}},
        // Without any closing tag the parser builds no trans block; a print
        // that was meant for its body is then walked like any other.
        {"{% trans %}Hello {{ _('x') }}", {Record(on(0, 20, 26)).id("x", on(0, 22, 25))}},
        // A statement inside the body is an error node, which adds no text.
        {"{% trans %}a{% if x %}b{% endif %}c{% endtrans %}{{ _('z') }}",
         {Record(on(0, 0, 49)).id("a", on(0, 11, 35)), Record(on(0, 52, 58)).id("z", on(0, 54, 57))}},
    });
}

TEST(JinjaExtractor, ParseJinjaString) {
    struct StringCase {
        std::string text;
        std::optional<std::string> value;
    };
    const std::vector<StringCase> cases = {
        {"'a'", "a"},
        {"\"a\"", "a"},
        {"''", ""},
        {"'say \"hi\"'", "say \"hi\""},
        {R"('\\ \n \r \t \" \'')", "\\ \n \r \t \" '"},
        {R"('\x41 \0 \u00e9')", R"(\x41 \0 \u00e9)"},  // no other escapes
        {"'a\\'", "a\\"},  // a backslash right before the closing quote stays
        {"'a\nb'", "a\nb"},
        {"", std::nullopt},
        {"'", std::nullopt},
        {"\"", std::nullopt},
        {"'a\"", std::nullopt},
        {"a", std::nullopt},
        {"u'a'", std::nullopt},
        {"'\xff'", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_jinja_string(c.text), c.value) << c.text;
}

// The parser's error recovery must not swallow the rest of a template as raw
// content: later prints and trans blocks are still found.
TEST(JinjaExtractor, ErrorRecoveryKeepsLaterRecords) {
    expect_cases({
        {"{{ a b }}{{ _('x') }}{% trans %}y{% endtrans %}",
         {Record(on(0, 12, 18)).id("x", on(0, 14, 17)), Record(on(0, 21, 47)).id("y", on(0, 32, 33))}},
    });
}

std::vector<std::string> msgids(const std::vector<ExtractedCall>& calls) {
    std::vector<std::string> ids;
    for (const auto& call : calls) ids.push_back(call.msgid.value_or("<none>"));
    return ids;
}

// Broken input: only the robust facts are checked, that the tree holds an
// error and which records are still found.
TEST(JinjaExtractor, BrokenTemplatesYieldWhatCanBeFound) {
    struct BrokenCase {
        std::string text;
        std::vector<std::string> msgids;
    };
    const std::vector<BrokenCase> cases = {
        {"{% if %}{% endif %}{{ _('b') }}", {"b"}},
        {"{{ _('a' }}{{ _('b') }}", {"a", "b"}},
        {"{{ _('a') }}{% endif %}{{ _('b') }}", {"a", "b"}},
        {"{% for x %}{% endfor %}{{ _('b') }}", {"b"}},
        {"{% trans %}a{% endtrans %}{% endtrans %}{{ _('b') }}", {"a", "b"}},
        // Raw content is never extracted, closed or not.
        {"{% raw %}{{ _('x') }}{% endraw %}{{ _('y') }}{% endraw %}", {"y"}},
        {"{% raw %}{{ _('x') }}", {}},
        // NUL bytes between records and inside a string.
        {std::string("{{ _('a') }}\0{{ _('b') }}", 25), {"a", "b"}},
        {std::string("x\0y\0{{ _('b\0') }}", 18), {std::string("b\0", 2)}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ts_node_has_error(test::parse_template(c.text).root())) << c.text;
        EXPECT_EQ(msgids(extract_jinja(c.text, {})), c.msgids) << c.text;
    }
    // Bytes that are not UTF-8 are plain text.
    EXPECT_EQ(msgids(extract_jinja("{{ _('a') }}\xff\xfe{{ _('b') }}", {})), (std::vector<std::string>{"a", "b"}));
}

TEST(JinjaExtractor, DeepNestingDoesNotExhaustTheStack) {
    constexpr int depth = 100000;
    const std::string parens = "{{ " + std::string(depth, '(') + "_('x')" + std::string(depth, ')') + " }}";
    const auto calls = extract_jinja(parens, {});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].msgid, "x");

    std::string blocks;
    for (int i = 0; i < depth; ++i) blocks += "{% if a %}";
    blocks += "{{ _('y') }}";
    for (int i = 0; i < depth; ++i) blocks += "{% endif %}";
    const auto nested = extract_jinja(blocks, {});
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0].msgid, "y");
    EXPECT_EQ(nested[0].range.start.byte_column, 10u * depth + 3);

    // Unbalanced: the error tree is deep as well.
    EXPECT_NO_FATAL_FAILURE(extract_jinja(std::string(depth, '[') + "{{ " + std::string(depth, '['), {}));
}

bool within(const ByteRange& inner, const ByteRange& outer) {
    return !(inner.start < outer.start) && !(outer.end < inner.end);
}

// Random templates from tag fragments: extraction never crashes and every
// record is well formed.
TEST(JinjaExtractor, FuzzedTemplatesGiveWellFormedRecords) {
    const std::vector<std::string> fragments = {"{{",
                                                "}}",
                                                "{%",
                                                "%}",
                                                "{#",
                                                "#}",
                                                "{%-",
                                                "-%}",
                                                "{",
                                                "}",
                                                " ",
                                                "\n",
                                                "\t",
                                                "(",
                                                ")",
                                                ",",
                                                "'",
                                                "\"",
                                                "\\",
                                                "|",
                                                ".",
                                                "=",
                                                "_",
                                                "gettext",
                                                "ngettext",
                                                "pgettext",
                                                "trans",
                                                "endtrans",
                                                "pluralize",
                                                "raw",
                                                "endraw",
                                                "if",
                                                "endif",
                                                "for",
                                                "in",
                                                "not",
                                                "is",
                                                "x",
                                                "'a'",
                                                "\"b\"",
                                                "1",
                                                "[",
                                                "]",
                                                "~",
                                                "+",
                                                "-",
                                                "end",
                                                "cache",
                                                "endcache",
                                                "set",
                                                "{% trans %}",
                                                "{% endtrans %}",
                                                "{% raw %}",
                                                "{% endraw %}",
                                                "{{ _('m') }}",
                                                std::string("\0", 1),
                                                "\xff",
                                                "\xc3\xa9",
                                                "trimmed",
                                                "count=n"};
    std::mt19937 random(20240607);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) text += fragments[pick(random)];
        const auto calls = extract_jinja(text, {});
        ByteRange previous{};
        for (const auto& call : calls) {
            EXPECT_FALSE(call.range.end < call.range.start) << text;
            EXPECT_FALSE(call.range.start < previous.start) << "document order: " << text;
            previous = call.range;
            if (call.msgid_range) {
                EXPECT_TRUE(within(*call.msgid_range, call.range)) << text;
            }
            if (call.issue_range) {
                EXPECT_TRUE(within(*call.issue_range, call.range)) << text;
            }
            EXPECT_FALSE(call.msgid && call.issue) << text;
        }
    }
}

}  // namespace
}  // namespace vorlane
