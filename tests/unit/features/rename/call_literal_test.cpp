/*
 * Tests the writers that turn a new msgid into source text. write_call_literal rewrites a Python
 * or Jinja string literal in the old literal's style. decode_new_name reads typed text as a
 * literal only when it is exactly one complete literal. write_trans_body writes the body of a
 * Jinja trans block, or refuses. Each writer has table cases that check the exact text, plus round
 * trips that feed the written text back through extract_python, extract_jinja or decode_new_name
 * and expect the original value.
 */
#include "features/rename/call_literal.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "extract/jinja_extractor.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"

namespace vorlane {
namespace {

// old_literal is the literal now in the call, and its prefix and quotes choose the style. value is
// the new msgid, unescaped. written is the exact source text expected back.
struct WriteCase {
    std::string old_literal;
    std::string value;
    std::string written;
};

// A raw prefix survives only while the value needs no escape inside it. For example, "it's" in
// r'x' would need \' to get past the quote, so the result is the plain 'it\'s'. In Ru'x' only the
// r is dropped and u stays.
TEST(WriteCallLiteral, PythonKeepsPrefixAndQuotesAndEscapes) {
    const std::vector<WriteCase> cases = {
        {"'Hello'", "Hi", "'Hi'"},
        {"\"Hello\"", "Hi", "\"Hi\""},
        {"u'Hello'", "Hi", "u'Hi'"},
        {"U\"Hello\"", "Hi", "U\"Hi\""},
        {"'''Hello'''", "Hi", "'''Hi'''"},
        {"\"\"\"Hello\"\"\"", "Hi", "\"\"\"Hi\"\"\""},
        // Only the literal's own quote is escaped.
        {"'x'", "it's \"so\"", "'it\\'s \"so\"'"},
        {"\"x\"", "it's \"so\"", "\"it's \\\"so\\\"\""},
        {"\"\"\"x\"\"\"", "say \"\"\"", "\"\"\"say \\\"\\\"\\\"\"\"\""},
        {"'x'", "a\\b\nc\rd\te", "'a\\\\b\\nc\\rd\\te'"},
        {"'x'", std::string("a\0b", 3), "'a\\0b'"},
        // A raw literal keeps its prefix while it can hold the text as it is.
        {"r'x'", "C:\\path \\d+", "r'C:\\path \\d+'"},
        {"R\"\"\"x\"\"\"", "two\nlines 'q'", "R\"\"\"two\nlines 'q'\"\"\""},
        // ... and becomes a plain literal when it cannot.
        {"r'x'", "it's", "'it\\'s'"},
        {"r'x'", "ends\\", "'ends\\\\'"},
        {"r'x'", "a\nb", "'a\\nb'"},
        {"r\"\"\"x\"\"\"", "ends with \"", "\"\"\"ends with \\\"\"\"\""},
        {"Ru'x'", "a'b", "u'a\\'b'"},
        // The first part of an implicit concatenation decides the style.
        {"'one' \"two\"", "Hi", "'Hi'"},
        // Nothing recognisable: a double-quoted literal.
        {"", "Hi", "\"Hi\""},
    };
    // The old literal is streamed on failure so that the failing case can be told apart.
    for (const WriteCase& c : cases) {
        EXPECT_EQ(write_call_literal(c.old_literal, c.value, SourceKind::Python), c.written) << c.old_literal;
    }
}

// Jinja has no prefixes and no triple quotes here, only the two quote kinds. It uses the same
// escapes for backslash, line breaks, tab and the literal's own quote.
TEST(WriteCallLiteral, JinjaKeepsQuoteAndEscapes) {
    const std::vector<WriteCase> cases = {
        {"'Hello'", "Hi", "'Hi'"},
        {"\"Hello\"", "Hi", "\"Hi\""},
        {"'x'", "it's \"so\"", "'it\\'s \"so\"'"},
        {"\"x\"", "a\\b\nc\rd\te", "\"a\\\\b\\nc\\rd\\te\""},
        {"", "Hi", "\"Hi\""},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(write_call_literal(c.old_literal, c.value, SourceKind::Jinja), c.written) << c.old_literal;
    }
}

// What the extractor reads back from the written call is the value itself.
TEST(WriteCallLiteral, ExtractorReadsBackTheValue) {
    // Each value forces a different path: both quote kinds, a trailing backslash, runs of three
    // quotes, percent signs, and multibyte UTF-8 that must pass through unescaped.
    const std::vector<std::string> values = {
        "Hi",     "it's \"so\"", "a\\b\nc\rd\te", "ends\\",
        "\"\"\"", "'''",         "%(name)s 100%", "\xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80"};
    // Raw styles are included so that the fall-back from raw to plain literal is read back as
    // well.
    const std::vector<std::string> python_styles = {"'x'",  "\"x\"",  "'''x'''",  "\"\"\"x\"\"\"",
                                                    "r'x'", "R\"x\"", "r'''x'''", "u'x'"};
    // No extra keywords are given, yet the assertions below rely on _ being read as a call.
    const KeywordMap keywords = build_keyword_map({});
    for (const std::string& style : python_styles) {
        for (const std::string& value : values) {
            // The literal is the only argument of one _() call, so the extractor must report
            // exactly one call and its msgid.
            const std::string source = "_(" + write_call_literal(style, value, SourceKind::Python) + ")\n";
            const auto calls = extract_python(source, keywords);
            ASSERT_EQ(calls.size(), 1u) << source;
            EXPECT_EQ(calls[0].msgid, value) << source;
        }
    }
    // Only the two quote styles that Jinja writes are tried. The call sits in {{ }} so that the
    // Jinja extractor reads it as an expression.
    for (const std::string& style : {std::string("'x'"), std::string("\"x\"")}) {
        for (const std::string& value : values) {
            const std::string source = "{{ _(" + write_call_literal(style, value, SourceKind::Jinja) + ") }}";
            const auto calls = extract_jinja(source, keywords);
            ASSERT_EQ(calls.size(), 1u) << source;
            EXPECT_EQ(calls[0].msgid, value) << source;
        }
    }
}

// typed is what was entered as the new name. msgid is the message it must stand for.
struct DecodeCase {
    std::string typed;
    SourceKind kind;
    std::string msgid;
};

// Text is decoded only when it is exactly one complete literal with no prefix or a single u or r
// prefix in Python. An f, b or ur prefix, an unclosed literal, a concatenation, trailing tokens, a
// raw line break in a one-line literal, or a u prefix in Jinja all leave the text as typed. For
// example, 'a\nb' gives a line break while r'a\nb' keeps backslash and n.
TEST(DecodeNewName, CompleteLiteralsAreReadOthersKeptAsTyped) {
    const std::vector<DecodeCase> cases = {
        {"\"Hi\"", SourceKind::Python, "Hi"},
        {"'Hi'", SourceKind::Python, "Hi"},
        {"u'Hi'", SourceKind::Python, "Hi"},
        {"r'a\\nb'", SourceKind::Python, "a\\nb"},
        {"'a\\nb'", SourceKind::Python, "a\nb"},
        {"\"\"\"Hi\nthere\"\"\"", SourceKind::Python, "Hi\nthere"},
        {"'it\\'s'", SourceKind::Python, "it's"},
        {"''", SourceKind::Python, ""},
        // Not one complete literal: the text is the message.
        {"Hi", SourceKind::Python, "Hi"},
        {"\"Hi", SourceKind::Python, "\"Hi"},
        {"\"a\" + \"b\"", SourceKind::Python, "\"a\" + \"b\""},
        {"\"a\" \"b\"", SourceKind::Python, "\"a\" \"b\""},
        {"'a' x", SourceKind::Python, "'a' x"},
        {"\"ends\\\"", SourceKind::Python, "\"ends\\\""},
        {"'a\nb'", SourceKind::Python, "'a\nb'"},
        {"f'Hi'", SourceKind::Python, "f'Hi'"},
        {"b'Hi'", SourceKind::Python, "b'Hi'"},
        {"ur'Hi'", SourceKind::Python, "ur'Hi'"},
        {"\"Hi\"", SourceKind::Jinja, "Hi"},
        {"'it\\'s'", SourceKind::Jinja, "it's"},
        {"u'Hi'", SourceKind::Jinja, "u'Hi'"},
        {"'a' ~ 'b'", SourceKind::Jinja, "'a' ~ 'b'"},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(decode_new_name(c.typed, c.kind), c.msgid) << c.typed;
}

// decode_new_name must invert write_call_literal for every style. The cases include the empty
// value and an embedded NUL, which is built with an explicit length of 5 so that it is not cut at
// the NUL.
TEST(DecodeNewName, UndoesTheWriter) {
    const std::vector<std::string> values = {"Hi",     "",       "it's \"so\"", "a\\b\nc\rd\te",
                                             "ends\\", "\"\"\"", "x'''y",       std::string("nul\0!", 5)};
    for (const std::string_view style :
         {"'x'", "\"x\"", "'''x'''", "\"\"\"x\"\"\"", "r'x'", "r\"\"\"x\"\"\"", "u'x'"}) {
        for (const std::string& value : values) {
            const std::string written = write_call_literal(style, value, SourceKind::Python);
            EXPECT_EQ(decode_new_name(written, SourceKind::Python), value) << written;
        }
    }
    for (const std::string_view style : {"'x'", "\"x\""}) {
        for (const std::string& value : values) {
            const std::string written = write_call_literal(style, value, SourceKind::Jinja);
            EXPECT_EQ(decode_new_name(written, SourceKind::Jinja), value) << written;
        }
    }
}

// old_body gives the white space that is kept around the new text. written holds either the exact
// body or the expected refusal. plural_prints says that the block's plural part prints a variable,
// which makes it a block with variables even when the singular has none.
struct TransCase {
    std::string old_body;
    std::string value;
    std::variant<std::string, TransBodyRefusal> written;
    bool plural_prints = false;
};

// A body that Jinja2 reads back as the value: in a block with variables it
// doubles every "%" of the text, without variables it keeps the text as written.
TEST(WriteTransBody, PlaceholdersPercentAndRefusals) {
    using enum TransBodyRefusal;
    // Each %(name)s with a valid identifier becomes a print. For example, " Hello {{ name }} "
    // with "Bye %(name)s!" keeps the outer spaces and yields " Bye {{ name }}! ". "%(not valid)s"
    // has no valid name, so no variable appears and "%" stays as written.
    const std::vector<TransCase> cases = {
        {"Hello", "Hi", "Hi"},
        {" Hello {{ name }} ", "Bye %(name)s!", " Bye {{ name }}! "},
        {"\n  Hello\n", "Hi", "\n  Hi\n"},
        {"x", "%(a)s%(b_2)s", "{{ a }}{{ b_2 }}"},
        {"x", "%(not valid)s %()s", "%(not valid)s %()s"},
        // Without variables "%" and "%%" stay as they are.
        {"x", "100% sure", "100% sure"},
        {"x", "100%% sure", "100%% sure"},
        // With variables "%%" is one "%" of the text, and a single "%" cannot be written.
        {"x", "%(n)s at 100%%", "{{ n }} at 100%"},
        {"x", "%(n)s at 100%%%%", "{{ n }} at 100%%"},
        {"x", "%(n)s%%(x)s", "{{ n }}%(x)s"},
        {"x", "%(n)s at 100%", SinglePercent},
        {"x", "%d of %(n)s", SinglePercent},
        // A print in the plural part makes a block with variables too.
        {"x", "One at 100%%", "One at 100%", true},
        {"x", "One at 100%", SinglePercent, true},
        {"x", "a {{ b }}", TagInText},
        {"x", "a {% if %}", TagInText},
        {"x", "a {# c #}", TagInText},
        {"x", "a {%% b", TagInText},
        {"x", "a {%% %(b)s", TagInText},  // "%%" becomes "%": the text would open a tag
        {"x", "brace {%(n)s", TagInText},  // "{" + "{{ n }}"
        {"x", "ends {", TagInText},  // "{" + the closing "{% endtrans %}"
        {"x ", "ends {", "ends { "},
        {"x", "a } b {", TagInText},
        {"x", "a } b", "a } b"},
    };
    // The result converts to false on refusal and then carries the reason in error(). A string
    // case demands success and exact text, and a refusal case demands that same reason.
    for (const TransCase& c : cases) {
        const auto written = write_trans_body(c.old_body, c.value, c.plural_prints);
        if (const auto* text = std::get_if<std::string>(&c.written)) {
            ASSERT_TRUE(written) << c.value;
            EXPECT_EQ(*written, *text) << c.value;
        } else {
            ASSERT_FALSE(written) << c.value;
            EXPECT_EQ(written.error(), std::get<TransBodyRefusal>(c.written)) << c.value;
        }
    }
}

// The old body "x" has no surrounding white space, so each body is just the written value placed
// between the trans tags.
TEST(WriteTransBody, ExtractorReadsBackTheValue) {
    const KeywordMap keywords = build_keyword_map({});
    for (const std::string value : {"Hi", "Hello %(name)s, you have %(count)s", "100% sure", "100%% sure",
                                    "%(n)s at 100%%", "%(n)s at 100%%%%", "a } b"}) {
        const std::string source = "{% trans %}" + *write_trans_body("x", value, false) + "{% endtrans %}";
        const auto calls = extract_jinja(source, keywords);
        ASSERT_EQ(calls.size(), 1u) << source;
        EXPECT_EQ(calls[0].msgid, value) << source;
    }
    // The singular of a block whose plural part prints a variable.
    const std::string source =
        "{% trans %}" + *write_trans_body("x", "One at 100%%", true) + "{% pluralize %}{{ n }}{% endtrans %}";
    // The plural part prints {{ n }}, so the singular body "One at 100%" must read back with its
    // "%" doubled, as "One at 100%%".
    const auto calls = extract_jinja(source, keywords);
    ASSERT_EQ(calls.size(), 1u) << source;
    EXPECT_EQ(calls[0].msgid, "One at 100%%") << source;
}

}  // namespace
}  // namespace vorlane
