#include "extract/fstring_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "test_support/string_quotes.h"

namespace vorlane {
namespace {

using Quotes = std::vector<StringQuotes>;

// The f-strings around the msgid of each gettext call of `source`.
std::vector<Quotes> around_calls(const std::string& source) {
    std::vector<ByteRange> ranges;
    for (const ExtractedCall& call : extract_python(source, build_keyword_map({}))) {
        EXPECT_TRUE(call.msgid_range) << source;
        if (call.msgid_range) ranges.push_back(*call.msgid_range);
    }
    return fstrings_around(source, ranges);
}

TEST(FstringsAround, EachEnclosingFstringOnceOutermostFirst) {
    struct Case {
        const char* source;
        Quotes quotes;
    };
    const std::vector<Case> cases = {
        // Not in any replacement field.
        {"_('x')", {}},
        {"a = _('x') + f\"{y}\"", {}},
        {"a = f\"{y}\" + _('x')", {}},
        {"print(f'{y}', _(\"x\"))", {}},
        {"a = t'{_(\"x\")}'", {}},  // a template string is no f-string
        // Each quote style.
        {"f\"{_('x')}\"", {kDouble}},
        {"f'{_(\"x\")}'", {kSingle}},
        {"f\"\"\"{_('x')}\"\"\"", {kTripleDouble}},
        {"f'''{_(\"x\")}'''", {kTripleSingle}},
        {"f\"\"\"\nhead {_('x')}\ntail\n\"\"\"", {kTripleDouble}},
        {"f\"head \\\n{_('x')}\"", {kDouble}},  // continued by a backslash
        // A field spanning lines in a single-quoted f-string needs Python 3.12,
        // where fields have no limits: not looked for.
        {"f\"{\n_('x')}\"", {}},
        // Each way to write the prefix.
        {"F\"{_('x')}\"", {kDouble}},
        {"rf\"{_('x')}\"", {kDouble}},
        {"fr'{_(\"x\")}'", {kSingle}},
        {"Rf\"{_('x')}\"", {kDouble}},
        {"fR'''{_(\"x\")}'''", {kTripleSingle}},
        {"FR\"{_('x')}\"", {kDouble}},
        // Inside the field, anywhere in its expression.
        {"f\"{_('x')!r:>10}\"", {kDouble}},
        {"f\"{_('x')=}\"", {kDouble}},
        {"f\"{ {'k': _('x')}['k'] }\"", {kDouble}},
        {"f\"a\" f'{_(\"x\")}'", {kSingle}},  // the part of a concatenation that holds it
        // Nested f-strings: every level.
        {"f\"\"\"{f'{_(\"x\")}'}\"\"\"", {kTripleDouble, kSingle}},
        {"f'''{f\"\"\"{f'{_(\"x\")}'}\"\"\"}'''", {kTripleSingle, kTripleDouble, kSingle}},
        {"f\"{x + f'{y}'} {_('x')}\"", {kDouble}},  // a sibling f-string does not hold it
        // A field of a format specifier belongs to its f-string, counted once.
        {"f\"{x:{_('w')}}\"", {kDouble}},
        {"f\"{x:>{_('w')}.2}\"", {kDouble}},
        {"f'''{y:{f\"{_('w')}\"}}'''", {kTripleSingle, kDouble}},
        // Not closed yet (the tree has no string for it): the quotes it
        // opened with, at the end of the text or with lines after it.
        {"d = f\"{_('x')}", {kDouble}},
        {"d = f'{_(\"x\")}", {kSingle}},
        {"d = f\"{_('x')}\ne = 1\n", {kDouble}},
        {"d = f\"{_('x')} {y} and\r\ne = 1\r\n", {kDouble}},
        {"d = Rf'{_(\"x\")}: {y}", {kSingle}},
        {"d = f\"{v:{_('x')}}", {kDouble}},
        {"d = f\"a\\\n{_('x')}", {kDouble}},  // continued by a backslash
        {"d = f\"{'}' + _('x')}", {kDouble}},
        {"d = f\"\"\"\n{_('x')}", {kTripleDouble}},  // opened on a line before
        {"d = f\"\"\"\nhead {_('x')} tail\ne = 1\n", {kTripleDouble}},
        {"d = f'''{_(\"x\")}\n", {kTripleSingle}},
        {"d = f\"\"\"{f'{_(\"x\")}'}", {kTripleDouble, kSingle}},  // the inner one closed
        {"d = f\"\"\"{f'{_(\"x\")}\n", {kTripleDouble, kSingle}},
        {"d = f\"\"\"\n{x}\n\"\"\" + f\"{_('x')}", {kDouble}},
        // ... but not one closed before, or opened after, or a single-quoted
        // one that a line end ended.
        {"a = f\"{y}\" + _('x') + f\"{z}", {}},
        {"a = f\"{y}\" + _('x') + (", {}},
        {"a = f\"{y}\\\"\" + _('x') + (", {}},  // an escaped quote ends nothing
        {"a = f\"\"\"{y}\n\"\"\" + _('x') + (", {}},
        {"a = f\"{y}\nb = _('x') + (", {}},
        {"a = \"f\" + _('x') + (", {}},  // a quote after "f" inside a string
        {"a = 'f\"' + _('x') + (", {}},
        {"a = elif\"{\" + _('x') + (", {}},  // a name before the quote, no prefix
        {"a = rb\"{\" + _('x') + (", {}},
        {"# f\"\"\"\nb = _('x') + (", {}},  // in a comment
        // With an error elsewhere, a closed f-string is read as before.
        {"f\"{_('x')}\" + (", {kDouble}},
        {"f'''{f\"{_('x')}\"}''' + (", {kTripleSingle, kDouble}},
    };
    for (const Case& c : cases) {
        const std::vector<Quotes> answers = around_calls(c.source);
        ASSERT_EQ(answers.size(), 1u) << c.source;
        EXPECT_EQ(answers[0], c.quotes) << c.source;
    }
}

TEST(FstringsAround, AnswersEachRangeInOrder) {
    const std::string source = "a = _('x')\nb = f\"{_('y')}\"\nc = f'''{_(\"z\")}'''\nd = _('w')\n";
    EXPECT_EQ(around_calls(source), (std::vector<Quotes>{{}, {kDouble}, {kTripleSingle}, {}}));
    EXPECT_TRUE(fstrings_around(source, {}).empty());

    // Text after an f-string not closed yet, where its closing quotes may
    // still come, has the limits of its field.
    EXPECT_EQ(around_calls("x = f\"\"\"\n{_('a')}\ny = _('b')\n"),
              (std::vector<Quotes>{{kTripleDouble}, {kTripleDouble}}));
}

// Lines joined by backslashes: the answers for all calls at once are those
// for each call alone, wherever the join starts and ends (an f-string
// opened on a joined line before holds a call; one opened before a line that
// ends without a backslash does not).
TEST(FstringsAround, JoinedLinesAnswerAsEachCallAlone) {
    std::string joined = "a = f\"{_('a0')} \\\n";
    for (int i = 1; i < 200; ++i) joined += "{_('a" + std::to_string(i) + "')} \\" + (i % 2 ? "\r\n" : "\n");
    joined += "end\"\n";
    const std::string source = joined +
                               "b = _('b') + \\\n  _('c')\n"
                               "c = f'{x}' + \\\n  \\\n  _('d')\n"
                               "d = f'{_(\"e\")}' \\\n  f'{_(\"f\")}'\n"
                               "e = _('g')\n";
    std::vector<ByteRange> ranges;
    for (const ExtractedCall& call : extract_python(source, build_keyword_map({}))) {
        ASSERT_TRUE(call.msgid_range);
        ranges.push_back(*call.msgid_range);
    }
    ASSERT_EQ(ranges.size(), 206u);
    const std::vector<Quotes> together = fstrings_around(source, ranges);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const Quotes expected = i < 200 ? Quotes{kDouble} : i == 203 || i == 204 ? Quotes{kSingle} : Quotes{};
        EXPECT_EQ(together[i], expected) << i;
        EXPECT_EQ(fstrings_around(source, {&ranges[i], 1}).front(), expected) << i;
    }
}

// The byte scan passes over a place only when no f-string that Python
// before 3.12 accepts can hold it (the place is marked ^).
TEST(MayBeInFstring, PassesOverOnlyPlacesNoFstringCanHold) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"f'{^x}'", true},
        {"F\"{^x}\"", true},
        {"rf'{^x}'", true},
        {"fR\"{^x}\"", true},
        {"Rf'''{^x}'''", true},
        {"y = 1 + f\"{^x}\"", true},
        {"f\"a\\\n{^x}\"", true},  // a line joined by a backslash
        {"f\"a\\\r\n{^x}\"", true},
        {"f\"\"\"\n\n{^x}\"\"\"", true},  // a triple-quoted one opens on any line before
        {"f\"a\\\n\\\r\n\\\nb {^x}\"", true},  // joined over several lines, also CR LF ones
        {"f'{y}' \\\n\\\n^x", true},  // an f-string on a joined line before
        {"f'{y}' \\\nz\n^x", false},  // a line without a backslash ends the join
        {"f'{y}' \\ \n^x", false},  // a blank after the backslash ends it too
        {"y = 1 \\\n\\\n^x", false},
        {"\\\n^x + f'{y}'", false},
        {"^", false},
        {"^x", false},
        {"y = f\"{z}\"\n^x", false},  // single-quoted, on a line before
        {"^x + f\"{z}\"", false},  // opens after
        {"y = 'g' + h(\"^x\")", false},
        {"b'x' r'y' u\"^z\"", false},
        {"Rb'^x'", false},
    };
    for (const auto& [marked, expected] : cases) {
        std::string text = marked;
        const std::size_t offset = text.find('^');
        text.erase(offset, 1);
        EXPECT_EQ(may_be_in_fstring(text, offset), expected) << marked;
    }
}

}  // namespace
}  // namespace vorlane
