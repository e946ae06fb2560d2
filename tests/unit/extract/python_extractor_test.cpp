/*
 * Checks the Python call extractor against expected records: for each source, extract_python must
 * return exactly the listed ExtractedCall values, in order. Ranges are zero-based line and UTF-8
 * byte column pairs with an exclusive end. The Call builder fills one record through chained
 * setters and converts implicitly into ExtractedCall, so each expected call is one expression
 * inside a case table. The tests cover string prefixes, argument layouts per keyword kind, literal
 * forms, configured keywords, broken and deeply nested input, and the pruned walk against the full
 * walk. They also test the string helpers parse_python_string, classify_nonliteral_string and
 * unescape_python_string directly.
 */
#include "extract/python_extractor.h"
#include "extract/syntax_tree.h"
#include "test_support/extract_printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

using K = KeywordKind;
using I = ExtractIssue;

// The end column is exclusive and counts bytes. For example, `_("hello")` is ten bytes, so the
// call is span(0, 0, 0, 10).
ByteRange span(std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2) {
    return ByteRange{{l1, c1}, {l2, c2}};
}
// Shorthand for a range that starts and ends on one line, which covers most cases here.
ByteRange on(std::uint32_t line, std::uint32_t from, std::uint32_t to) { return span(line, from, line, to); }

// Builds an expected record.
struct Call {
    // Fields that are never set keep their ExtractedCall defaults, so a record with neither id nor
    // issue asserts that the call yielded neither, as for `_()` or `_(message="a")`.
    ExtractedCall c;
    // The kind defaults to Gettext, the layout of `_`; explicit stops a bare ByteRange from
    // silently becoming a Call.
    explicit Call(ByteRange range, K kind = K::Gettext) {
        c.range = range;
        c.keyword = kind;
    }
    // The range covers the whole argument literal, with its prefix and quotes, not just the text
    // between the quotes.
    Call& id(std::string value, ByteRange range) {
        c.msgid = std::move(value);
        c.msgid_range = range;
        return *this;
    }
    // For parts joined by juxtaposition the range runs from the first opening quote to the last
    // closing quote. For example, `_("a" 'b')` gives "ab" over on(0, 2, 9).
    Call& concat(std::string value, ByteRange range) {
        id(std::move(value), range);
        c.implicit_concat = true;
        return *this;
    }
    // Sets the issue independently of the other fields. A record can therefore carry an issue for
    // the msgid and still a plural or context, as in `ngettext(x, "b")`.
    Call& issue(I issue, ByteRange range) {
        c.issue = issue;
        c.issue_range = range;
        return *this;
    }
    Call& ctx(std::string value) {
        c.msgctxt = std::move(value);
        return *this;
    }
    Call& plural(std::string value) {
        c.msgid_plural = std::move(value);
        return *this;
    }
    Call& domain(std::string value) {
        c.domain = std::move(value);
        return *this;
    }
    // This conversion lets brace lists of Call temporaries initialize std::vector<ExtractedCall>
    // directly in the case tables.
    operator ExtractedCall() const { return c; }
};

struct Case {
    std::string source;
    std::vector<ExtractedCall> expected;
};

// With an empty map only the built-in names count as keywords.
void expect_cases(const std::vector<Case>& cases, const KeywordMap& keywords = {}) {
    for (const Case& test : cases) {
        // The source is streamed on failure so that a failing row can be identified.
        EXPECT_EQ(extract_python(test.source, keywords), test.expected) << test.source;
    }
}

// The literal `"a\n"` is five bytes, so the call ends at 8 plus the prefix width. For example,
// with "ur" the source `_(ur"a\n")` is ten bytes: the call is on(0, 0, 10) and the literal is
// on(0, 2, 9).
TEST(PythonExtractor, StringPrefixes) {
    // `"a\n"` is five bytes: the literal spans columns 2 to 7 plus the prefix.
    struct Prefix {
        std::string prefix;
        std::optional<std::string> value;
        I issue;
    };
    const std::vector<Prefix> prefixes = {
        {"", "a\n", I::NonConstantId},          {"u", "a\n", I::NonConstantId},
        {"U", "a\n", I::NonConstantId},         {"r", "a\\n", I::NonConstantId},
        {"R", "a\\n", I::NonConstantId},        {"ur", "a\\n", I::NonConstantId},
        {"b", std::nullopt, I::NonConstantId},  {"B", std::nullopt, I::NonConstantId},
        {"rb", std::nullopt, I::NonConstantId}, {"Rb", std::nullopt, I::NonConstantId},
        {"br", std::nullopt, I::NonConstantId}, {"BR", std::nullopt, I::NonConstantId},
        {"f", std::nullopt, I::FstringInCall},  {"F", std::nullopt, I::FstringInCall},
        {"rf", std::nullopt, I::FstringInCall}, {"Rf", std::nullopt, I::FstringInCall},
        {"fr", std::nullopt, I::FstringInCall}, {"RF", std::nullopt, I::FstringInCall},
        {"fR", std::nullopt, I::FstringInCall},
    };
    for (const Prefix& p : prefixes) {
        const std::string source = "_(" + p.prefix + "\"a\\n\")";
        const auto width = static_cast<std::uint32_t>(p.prefix.size());
        Call expected(on(0, 0, 8 + width));
        // Text prefixes yield a value, and a raw prefix keeps the backslash. Byte and f-string
        // prefixes yield no value, only an issue over the same range.
        if (p.value) {
            expected.id(*p.value, on(0, 2, 7 + width));
        } else {
            expected.issue(p.issue, on(0, 2, 7 + width));
        }
        EXPECT_EQ(extract_python(source, {}), std::vector<ExtractedCall>{expected}) << source;
    }
}

TEST(PythonExtractor, ClassificationTable) {
    // Rows list records in the order the extractor emits them. An empty list means the callee is
    // not taken as a keyword at all.
    const std::vector<Case> cases = {
        {"_(\"hello\")", {Call(on(0, 0, 10)).id("hello", on(0, 2, 9))}},
        // Columns count UTF-8 bytes: "é", "ü" and "ß" take two each.
        {"x = \"\xC3\xA9\"; _(\"\xC3\xBC\") + _('\xC3\x9F')",
         {Call(on(0, 10, 17)).id("\xC3\xBC", on(0, 12, 16)), Call(on(0, 20, 27)).id("\xC3\x9F", on(0, 22, 26))}},
        {"_(\"a %s\" % x)", {Call(on(0, 0, 13)).issue(I::FormatBeforeCall, on(0, 2, 12))}},
        {"_(\"a {}\".format(x))", {Call(on(0, 0, 19)).issue(I::FormatBeforeCall, on(0, 2, 18))}},
        {"_(\"a\" + x)", {Call(on(0, 0, 10)).issue(I::NonConstantId, on(0, 2, 9))}},
        {"_(x)", {Call(on(0, 0, 4)).issue(I::NonConstantId, on(0, 2, 3))}},
        {"_(format(\"a\"))", {Call(on(0, 0, 14)).issue(I::NonConstantId, on(0, 2, 13))}},
        {"_(\"a\".upper())", {Call(on(0, 0, 14)).issue(I::NonConstantId, on(0, 2, 13))}},
        {"_((\"a\"))", {Call(on(0, 0, 8)).issue(I::NonConstantId, on(0, 2, 7))}},
        {"_(*args)", {Call(on(0, 0, 8)).issue(I::NonConstantId, on(0, 2, 7))}},
        // Implicit concatenation: plain, with an f-string, with bytes.
        {"_(\"a\" 'b')", {Call(on(0, 0, 10)).concat("ab", on(0, 2, 9))}},
        {"_(\"a\" f\"b\")", {Call(on(0, 0, 11)).issue(I::FstringInCall, on(0, 2, 10))}},
        {"_(\"a\" b\"b\")", {Call(on(0, 0, 11)).issue(I::NonConstantId, on(0, 2, 10))}},
        {"_(\"\" \"\")", {Call(on(0, 0, 8)).concat("", on(0, 2, 7))}},
        // Comments inside the arguments and between the parts.
        {"_(\n    # note\n    \"a\"  # x\n    \"b\"\n)", {Call(span(0, 0, 4, 1)).concat("ab", span(2, 4, 3, 7))}},
        {"_(  # c\n  \"a\")", {Call(span(0, 0, 1, 6)).id("a", on(1, 2, 5))}},
        // Keyword arguments never take a position.
        {"_(message=\"a\")", {Call(on(0, 0, 14))}},
        {"ngettext(\"a\", count=3, \"b\")", {Call(on(0, 0, 27), K::Ngettext).id("a", on(0, 9, 12)).plural("b")}},
        {"_()", {Call(on(0, 0, 3))}},
        // Callees: the last name of an attribute counts; subscripts and calls do not.
        {"self._(\"s\")", {Call(on(0, 0, 11)).id("s", on(0, 7, 10))}},
        {"a.b.ngettext(\"s\", \"p\", n)", {Call(on(0, 0, 25), K::Ngettext).id("s", on(0, 13, 16)).plural("p")}},
        {"_[\"x\"](\"a\")", {}},
        {"f()(\"a\")", {}},
        {"(_)(\"a\")", {}},
        {"gettext.foo(\"a\")", {}},
        {"Gettext(\"a\")", {}},
        // Nested calls: outer first, the inner call is the outer's argument.
        {"_(_(\"a\"))",
         {Call(on(0, 0, 9)).issue(I::NonConstantId, on(0, 2, 8)), Call(on(0, 2, 8)).id("a", on(0, 4, 7))}},
        {"_(f\"{_('in')}\")",
         {Call(on(0, 0, 15)).issue(I::FstringInCall, on(0, 2, 14)), Call(on(0, 5, 12)).id("in", on(0, 7, 11))}},
        {"print(_(\"a\"), gettext(\"b\"))",
         {Call(on(0, 6, 12)).id("a", on(0, 8, 11)), Call(on(0, 14, 26)).id("b", on(0, 22, 25))}},
        // A generator expression is one non-constant argument.
        {"_(\"a\" for x in y)", {Call(on(0, 0, 17)).issue(I::NonConstantId, on(0, 1, 17))}},
        // Layouts with missing or non-constant arguments.
        {"ngettext(\"a\", \"b\", n)", {Call(on(0, 0, 21), K::Ngettext).id("a", on(0, 9, 12)).plural("b")}},
        {"ngettext(\"a\")", {Call(on(0, 0, 13), K::Ngettext).id("a", on(0, 9, 12))}},
        {"ngettext(x, \"b\")", {Call(on(0, 0, 16), K::Ngettext).issue(I::NonConstantId, on(0, 9, 10)).plural("b")}},
        {"pgettext(\"c\")", {Call(on(0, 0, 13), K::Pgettext).ctx("c")}},
        {"pgettext(c, \"m\")", {Call(on(0, 0, 16), K::Pgettext).id("m", on(0, 12, 15))}},
        {"pgettext(\"c\" \"d\", \"m\")", {Call(on(0, 0, 22), K::Pgettext).ctx("cd").id("m", on(0, 18, 21))}},
        {"dgettext(d, \"m\")", {Call(on(0, 0, 16), K::Dgettext).id("m", on(0, 12, 15))}},
        {"dgettext(\"d\")", {Call(on(0, 0, 13), K::Dgettext).domain("d")}},
        {"npgettext(\"c\", x % y, \"p\")",
         {Call(on(0, 0, 26), K::Npgettext).ctx("c").issue(I::FormatBeforeCall, on(0, 15, 20)).plural("p")}},
        {"dnpgettext(\"d\", \"c\", \"m\", \"p\", n)",
         {Call(on(0, 0, 33), K::Dnpgettext).domain("d").ctx("c").id("m", on(0, 21, 24)).plural("p")}},
        {"pgettext_lazy(\"c\", \"m\")", {Call(on(0, 0, 23), K::Pgettext).ctx("c").id("m", on(0, 19, 22))}},
    };
    expect_cases(cases);
}

TEST(PythonExtractor, LiteralForms) {
    // The hex escape is kept verbatim, while `\0` and `\01` each decode only their single zero
    // digit. That gives seven bytes: backslash, x, 4, 1, NUL, NUL, then the digit 1.
    const std::vector<Case> cases = {
        {"_(\"\"\"it's \"q\" \"\"\")", {Call(on(0, 0, 18)).id("it's \"q\" ", on(0, 2, 17))}},
        {"_('''a''b''')", {Call(on(0, 0, 13)).id("a''b", on(0, 2, 12))}},
        {"_('''x\ny''')", {Call(span(0, 0, 1, 5)).id("x\ny", span(0, 2, 1, 4))}},
        // A backslash-newline joins the lines and drops the indentation.
        {"_(\"one \\\n    two\")", {Call(span(0, 0, 1, 9)).id("one two", span(0, 2, 1, 8))}},
        {"_(\"\\x41\\0\\01\")",
         {Call(on(0, 0, 14))
              .id(std::string("\\x41\0\0"
                              "1",
                              7),
                  on(0, 2, 13))}},
        {"_(r\"a\\tb\")", {Call(on(0, 0, 10)).id("a\\tb", on(0, 2, 9))}},
        {"_(\"\")", {Call(on(0, 0, 5)).id("", on(0, 2, 4))}},
    };
    expect_cases(cases);
}

TEST(PythonExtractor, ConfiguredKeywords) {
    // "translate" is not built in, so it gets the plain Gettext layout and its second argument is
    // ignored. "ngettext" keeps its own plural layout.
    const KeywordMap keywords = build_keyword_map({"translate", "ngettext"});
    expect_cases({{"translate(\"a\", \"b\")", {Call(on(0, 0, 19)).id("a", on(0, 10, 13))}},
                  {"ngettext(\"a\", \"b\")", {Call(on(0, 0, 18), K::Ngettext).id("a", on(0, 9, 12)).plural("b")}}},
                 keywords);
    // Without the configured map the same name is no keyword and yields nothing.
    EXPECT_TRUE(extract_python("translate(\"a\")", {}).empty());
}

TEST(PythonExtractor, BrokenAndHostileInput) {
    const std::vector<Case> cases = {
        {"", {}},
        {"x = 1\nprint('no calls')\n", {}},
        // Calls inside broken code are still found.
        {"x = = _(\"a\")", {Call(on(0, 6, 12)).id("a", on(0, 8, 11))}},
        {"def f(:\n    _(\"x\" % y)\n", {Call(on(1, 4, 14)).issue(I::FormatBeforeCall, on(1, 6, 13))}},
        {"foo(((( _(\"a\")", {Call(on(0, 8, 14)).id("a", on(0, 10, 13))}},
        // Invalid UTF-8 inside a literal makes it no plain literal.
        {"_(\"\xFF\")", {Call(on(0, 0, 6)).issue(I::NonConstantId, on(0, 2, 5))}},
        // An unterminated string.
        {"_(\"abc", {}},
    };
    for (const Case& test : cases) {
        const auto calls = extract_python(test.source, {});
        // How the parser recovers an unterminated string is not pinned here. The only requirement
        // is that the broken literal never becomes the msgid "abc".
        if (test.source == "_(\"abc") {
            // Whatever the parser recovers, it never yields a msgid for it.
            for (const auto& call : calls) EXPECT_NE(call.msgid, std::optional<std::string>("abc"));
            continue;
        }
        EXPECT_EQ(calls, test.expected) << test.source;
    }
    // NUL bytes in the text and in a literal.
    const std::string with_nul("\0\0_(\"a\0b\")\n_(\"c\")", 17);
    const auto calls = extract_python(with_nul, {});
    ASSERT_FALSE(calls.empty());
    // Only the last record is pinned: the call after the NUL-bearing literal must still be found
    // with its value.
    EXPECT_EQ(calls.back().msgid, std::optional<std::string>("c"));
    // A NUL byte between statements does not end the text for the parser.
    const std::string nul_line("x = 1\0\n_('b')", 14);
    // The call is found on the second line at columns 0 to 6, so the NUL does not shift later
    // positions.
    EXPECT_EQ(extract_python(nul_line, {}), (std::vector<ExtractedCall>{Call(on(1, 0, 6)).id("b", on(1, 2, 5))}));
    // Bytes that are not UTF-8 anywhere in the file.
    EXPECT_EQ(extract_python("\xC0\xFE\xFF = 1\n_(\"ok\")", {}),
              (std::vector<ExtractedCall>{Call(on(1, 0, 7)).id("ok", on(1, 2, 6))}));
}

// Both parts check that extraction of very deep trees finishes and keeps going past them.
TEST(PythonExtractor, DeepNestingDoesNotOverflow) {
    // 100,000 nested binary operators in one argument (about 400 KB).
    std::string source = "_(";
    // Each "1 + " adds one level of binary expression around the final string. The argument is
    // therefore non-constant, and the second call proves the text after it is still reached.
    for (int i = 0; i < 100000; ++i) source += "1 + ";
    source += " \"a\")\n_(\"tail\")\n";
    const auto calls = extract_python(source, {});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].issue, I::NonConstantId);
    EXPECT_EQ(calls[1].msgid, std::optional<std::string>("tail"));

    // 5,000 nested keyword calls yield one record each, outermost first.
    std::string nested;
    const int depth = 5000;
    // Each level is a keyword call whose argument is the next call. Every record but the innermost
    // has a non-constant id, as in the `_(_("a"))` row.
    for (int i = 0; i < depth; ++i) nested += "_(";
    nested += "\"x\"";
    nested += std::string(depth, ')');
    const auto nested_calls = extract_python(nested, {});
    ASSERT_EQ(nested_calls.size(), static_cast<std::size_t>(depth));
    // The outermost record spans the whole text: 5,000 times two bytes of "_(", three bytes of the
    // literal and 5,000 closing parens, 15,003 bytes in all.
    EXPECT_EQ(nested_calls.front().range, on(0, 0, static_cast<std::uint32_t>(nested.size())));
    EXPECT_EQ(nested_calls.back().msgid, std::optional<std::string>("x"));
}

// The extraction does not enter nodes whose text holds no keyword; the full
// walk enters every node. Both must yield the same records.
TEST(PythonExtractor, SkippingNodesWithoutKeywordsChangesNothing) {
    std::string module;
    // With "tr" configured, each handler holds six keyword calls: gettext, `_` inside the
    // f-string, tr, obj.ngettext, pgettext and dngettext. The list comprehension and compute are
    // keyword-free noise meant to be skipped.
    for (int i = 0; i < 40; ++i) {
        module += "def handler" + std::to_string(i) + "(request):\n";
        module += "    result = [item.name for item in items if item.active]\n";
        module += "    title = gettext('Title " + std::to_string(i) + "')\n";
        module += "    value = compute(alpha, key=\"beta\", limit=3)  # no keyword here\n";
        module += "    shown = f\"{user}: {_('in f-string')}\" + tr(\"configured\")\n";
        module += "    obj.ngettext(\"one\", \"many\", n)\n";
        module += "    return helper(pgettext(\"ctx\", \"msg\" \"concat\"), dngettext('d', 'a', 'b', n))\n";
    }
    // The rows mix the generated module with extra names, formatted arguments, broken syntax, NUL
    // bytes, invalid UTF-8 and empty names, so that pruning is tried against each kind of input.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {module, {}},
        {module, {"tr", "compute"}},
        {"x = tr('a')\nvalue = tr(\"b\" % c)\n", {"tr"}},
        {"if a:\n    b = [c(d) for d in tr('x')]\n", {"tr"}},
        {"x = = _(\"a\")\nfoo(((( gettext(\"b\")\ndef f(:\n    tr(\"c\")\n", {"tr"}},
        {std::string("\0\0_(\"a\0b\")\nq = tr(\"c\")", 22), {"tr"}},
        {"\xC0\xFE\xFF = 1\nz = \xC3\xA9tr(\"ok\") + tr(\"yes\")", {"tr", "\xC3\xA9tr"}},
        // A missing attribute name has no text: an empty configured name matches it.
        {"a.(\"x\")\nv = w.(\"y\")\n", {""}},
        {"a.b.c(\"x\")\nd = e\n", {"c", ""}},
    };
    for (const auto& [source, names] : cases) {
        const KeywordMap keywords = build_keyword_map(names);
        // The full walk serves as the reference, and the pruned result must equal it record for
        // record.
        EXPECT_EQ(extract_python(source, keywords), extract_python_full_walk(source, keywords)) << source;
    }
    // The generated module and the configured names are really found.
    std::vector<ExtractedCall> found = extract_python(module, build_keyword_map({"tr"}));
    // The count is 40 handlers times six calls, which proves the pruning did not hide the f-string
    // or attribute calls.
    EXPECT_EQ(found.size(), 40u * 6u);
    EXPECT_EQ(extract_python("x = tr('a')\n", build_keyword_map({"tr"})).size(), 1u);
    // With an empty configured name, both missing attribute names match, giving two records.
    EXPECT_EQ(extract_python("a.(\"x\")\nv = w.(\"y\")\n", build_keyword_map({""})).size(), 2u);
}

TEST(PythonStrings, ParsePlainLiteral) {
    // Input is a whole literal with prefix and quotes. Bytes, f-strings, unknown prefixes,
    // unterminated or mismatched quotes and invalid UTF-8 all give nullopt, and so do empty or
    // prefix-only text.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"\"a\"", "a"},
        {"'a'", "a"},
        {"u'a'", "a"},
        {"R'\\n'", "\\n"},
        {"\"\"", ""},
        {"''''''", ""},
        {"\"\"\"a\"\"\"", "a"},
        {"'''a'b'''", "a'b"},
        {"b'a'", std::nullopt},
        {"f'a'", std::nullopt},
        {"rB'a'", std::nullopt},
        {"", std::nullopt},
        {"r", std::nullopt},
        {"u", std::nullopt},
        {"'a", std::nullopt},
        {"\"", std::nullopt},
        {"'a\"", std::nullopt},
        {"x'a'", std::nullopt},
        {"\"\"\"a\"", std::nullopt},
        {"'\xFF'", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parse_python_string(text), value) << text;
}

TEST(PythonStrings, ClassifyNonLiteral) {
    // Any f prefix, in either case and order with r, gives FstringInCall, as long as the content
    // is valid UTF-8. Bytes, unterminated, empty, and f-strings with invalid bytes all give
    // NonConstantId.
    const std::vector<std::pair<std::string, I>> cases = {
        {"f'a'", I::FstringInCall},  {"F'a'", I::FstringInCall},  {"rf'a'", I::FstringInCall},
        {"Rf'a'", I::FstringInCall}, {"fR'a'", I::FstringInCall}, {"RF'a'", I::FstringInCall},
        {"b'a'", I::NonConstantId},  {"rb'a'", I::NonConstantId}, {"br'a'", I::NonConstantId},
        {"'abc", I::NonConstantId},  {"", I::NonConstantId},      {"f'\xFF'", I::NonConstantId},
    };
    for (const auto& [text, issue] : cases) EXPECT_EQ(classify_nonliteral_string(text), issue) << text;
}

TEST(PythonStrings, UnescapeTable) {
    // Only a few escapes are decoded: double backslash, n, r, t, quotes, a single `\0`, and line
    // continuations. A continuation also drops the spaces and tabs after the line break, but a
    // second newline is kept. Every other escape stays as written, including a lone trailing
    // backslash, so `\\\` becomes `\\`.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain \xC3\xA9", "plain \xC3\xA9"},
        {"a\\\\b", "a\\b"},
        {"\\n\\r\\t", "\n\r\t"},
        {"\\\"\\'", "\"'"},
        {std::string("\\0"), std::string("\0", 1)},
        {std::string("\\012"), std::string("\0"
                                           "12",
                                           3)},
        {"a\\\n   \t b", "ab"},
        {"a\\\r\n  b", "ab"},
        {"a\\\r  b", "ab"},
        {"a\\\r\n\n b", "a\n b"},
        {"\\x41\\u00e9\\U0001F600\\N{DASH}", "\\x41\\u00e9\\U0001F600\\N{DASH}"},
        {"\\a\\b\\f\\v\\1\\7\\q", "\\a\\b\\f\\v\\1\\7\\q"},
        {"end\\", "end\\"},
        {"\\\\\\", "\\\\"},
        {"\\\xC3\xA9", "\\\xC3\xA9"},
    };
    for (const auto& [content, value] : cases) EXPECT_EQ(unescape_python_string(content), value) << content;
}

}  // namespace
}  // namespace vorlane
