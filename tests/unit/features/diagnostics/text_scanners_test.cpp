#include "features/diagnostics/text_scanners.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vorlane {
namespace {

using Texts = std::vector<std::string>;

TEST(ExtractUrls, Table) {
    struct Case {
        std::string text;
        Texts urls;
    };
    const Case cases[] = {
        {"", {}},
        {"See https://example.com/docs.", {"https://example.com/docs"}},
        {"(see http://a.io/x) and more", {"http://a.io/x"}},
        {"http://a.io/x, http://b.io/y", {"http://a.io/x", "http://b.io/y"}},
        {"HTTP://EXAMPLE.COM", {}},
        {"go to https://x.io/a?!:;.", {"https://x.io/a"}},
        {"<a href=\"https://x.io/p\">", {"https://x.io/p"}},
        {"'http://q.io'", {"http://q.io"}},
        {"xhttp://glued.io", {"http://glued.io"}},
        // Vertical tab and every non-ASCII character, non-ASCII whitespace
        // included, belong to the URL.
        {"http://a.io/x\vy", {"http://a.io/x\vy"}},
        {"https://bücher.de/ä\u00A0weiter ende", {"https://bücher.de/ä\u00A0weiter"}},
        {"https://x.io/\u3000tail", {"https://x.io/\u3000tail"}},
        {"http://a\thttp://b\nhttp://c\fhttp://d\rhttp://e",
         {"http://a", "http://b", "http://c", "http://d", "http://e"}},
        {"http://", {"http://"}},
        {"http://.", {"http://"}},
    };
    for (const auto& c : cases) EXPECT_EQ(extract_urls(c.text), c.urls) << c.text;
}

TEST(CountBrackets, Table) {
    EXPECT_EQ(count_brackets(""), (BracketCounts{0, 0, 0}));
    EXPECT_EQ(count_brackets("(a) [b] {{c}}"), (BracketCounts{2, 2, 4}));
    EXPECT_EQ(count_brackets("))(( ]]] {"), (BracketCounts{4, 3, 1}));
    EXPECT_EQ(count_brackets("äöü（）"), (BracketCounts{0, 0, 0}));  // fullwidth parentheses are not counted
    // Brackets of placeholders are not the text's.
    EXPECT_EQ(count_brackets("%(num)d files"), (BracketCounts{0, 0, 0}));
    EXPECT_EQ(count_brackets("{count} seats, {0[name]}"), (BracketCounts{0, 0, 0}));
    EXPECT_EQ(count_brackets("Size (%(size)s) {{x}}"), (BracketCounts{2, 0, 4}));
    EXPECT_EQ(count_brackets("%(x) and {unclosed (y)"), (BracketCounts{4, 0, 1}));
}

TEST(TextOutsidePlaceholders, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Save", "Save"},
        {"%s", ""},
        {"{location}: {temperature}, {condition}", ": , "},
        {"%(name)s has %d files", " has  files"},
        {"100%% {{literal}}", "100%% {{literal}}"},  // escapes are text
        {"{%(a)s}", ""},  // overlapping placeholders cut once
        {"%(a)y {b", "%(a)y {b"},  // no conversion letter, no closing brace: no placeholder
        {"a {b} c", "a  c"},
    };
    for (const auto& [text, outside] : cases) EXPECT_EQ(text_outside_placeholders(text), outside) << text;
}

TEST(CollectTags, Table) {
    using Tags = std::map<std::string, std::size_t>;
    struct Case {
        std::string text;
        Tags tags;
    };
    const Case cases[] = {
        {"", {}},
        {"<b>x</b>", {{"b", 2}}},
        {"line<br/>break", {{"br", 1}}},
        {"<A Href='x'>link</a>", {{"a", 2}}},
        {"a < b > c", {}},
        {"a < b > <i>", {{"i", 1}}},
        {"<> </> <$x>", {}},
        {"<ä>text</ä>", {{"ä", 2}}},
        {"<x-y_z:w>", {{"x-y_z:w", 1}}},
        {"<h2>", {{"h2", 1}}},
        {"<b\r>", {}},  // a carriage return belongs to the name, which is then not counted
        {"<i\tclass='a'><i\nclass='b'>", {{"i", 2}}},
        {"<span", {{"span", 1}}},
        {"<span class='x'", {{"span", 1}}},
        {"<", {}},
        {"</", {}},
        {"<a<b>", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(collect_tags(c.text), c.tags) << c.text;
}

TEST(ExtractNumbers, Table) {
    struct Case {
        std::string text;
        Texts numbers;
    };
    const Case cases[] = {
        {"", {}},
        {"1,000 files", {"1000"}},
        {"3.14", {"14", "3"}},
        {"h264", {}},  // the whole run is glued, not only its first digit
        {"3rd", {}},
        {"12,a", {"12"}},
        {"1,,2", {"1", "2"}},
        {"9 and 10", {"10", "9"}},
        {"1,2,3", {"123"}},
        {"x,1", {"1"}},
        {"ä1 1ä", {}},  // non-ASCII letters are alphabetic on both sides
        {"²5", {"5"}},  // "²" is numeric, not alphabetic: the run starts
        {"5²", {"5"}},  // and "²" ends a run without discarding it
        {"٣ 4", {"3", "4"}},  // decimal digits of every script, read as ASCII digits
        {"007", {"007"}},
        // Letters of scripts written without spaces neither start nor end a
        // skipped run; Latin, Greek and Cyrillic letters do.
        {"10分で期限切れです", {"10"}},
        {"在1到40之间", {"1", "40"}},
        {"あと3つ", {"3"}},
        {"カタカナ5ー6", {"5", "6"}},  // the prolonged sound mark is Common, used by kana
        {"파일 3개", {"3"}},
        {"ราคา100บาท", {"100"}},
        {"α1 2β б3 4г", {}},
        {"ا1 2ب", {}},  // Arabic is written with spaces
    };
    for (const auto& c : cases) {
        Texts numbers = extract_numbers(c.text);
        EXPECT_EQ(numbers, c.numbers) << c.text;
        for (const auto& number : numbers) EXPECT_EQ(number.find(','), std::string::npos);
    }
}

// Which runs stand free and which are glued to a letter; digits of other
// scripts with their values; what holds digits but no number.
TEST(ReadNumbers, Table) {
    struct Case {
        std::string text;
        Texts free;
        Texts glued;
    };
    const Case cases[] = {
        {"3rd and 4th", {}, {"3", "4"}},
        {"Enable 2FA", {}, {"2"}},
        {"Valid for 24h", {}, {"24"}},
        {"10x faster", {}, {"10"}},
        {"100krát rychlejší", {}, {"100"}},
        {"h264 and H.264", {"264"}, {"264"}},
        {"v1,000x", {}, {"1000"}},
        {"2段階認証", {"2"}, {}},
        {"۵ پرونده", {"5"}, {}},  // Persian digits
        {"٣٠ يوما", {"30"}, {}},  // Arabic-Indic digits
        {"५ फ़ाइलें", {"5"}, {}},  // Devanagari
        {"１２ファイル", {"12"}, {}},  // fullwidth
        {"۱,۰۰۰", {"1000"}, {}},
        {"۵پرونده", {}, {"5"}},  // Arabic letters glue, as Latin ones do
        {"٣ 4 ²", {"3", "4"}, {}},  // "²" is numeric but no decimal digit
        // Digits of placeholders and character references are no numbers.
        {"{0} receives {1} per week", {}, {}},
        {"{1:.2f} of 3", {"3"}, {}},
        {"%.1f%% of %5d and %-3s", {}, {}},
        {"%(n2)d and %(n)05.2f", {}, {}},
        {"%ld, %*d and %.*f", {}, {}},
        {"100%% done, 50% off", {"100", "50"}, {}},
        {"50% 2x faster", {"50"}, {"2"}},  // the blank flag is not read: "% 2x" is text
        {"5%-10", {"10", "5"}, {}},
        {"%(unclosed 5", {"5"}, {}},
        {"&#169; 2024 &#x2014; &#X2F;", {"2024"}, {}},
        {"&#169 and &#;1", {"1", "169"}, {}},  // not references: no ";", no digits
        {"{0}5 and x{0}7", {"5", "7"}, {}},  // a placeholder glues nothing
        {"{{1}}", {"1"}, {}},  // doubled braces are literal
    };
    for (const auto& c : cases) {
        const NumberRuns runs = read_numbers(c.text);
        EXPECT_EQ(runs.free, c.free) << c.text;
        EXPECT_EQ(runs.glued, c.glued) << c.text;
        EXPECT_EQ(extract_numbers(c.text), c.free) << c.text;
    }
}

TEST(BracePlaceholders, Table) {
    struct Case {
        std::string text;
        Texts placeholders;
    };
    const Case cases[] = {
        {"", {}},
        {"{name}", {"{name}"}},
        {"{ name }", {"{name}"}},
        {"{name:>10}", {"{name}"}},
        {"{name!r}", {"{name}"}},
        {"{}", {"{}"}},
        {"{{literal}}", {}},
        {"ends in {", {"{}"}},
        {"{a} {a}", {"{a}", "{a}"}},
        {"{a {b}", {"{a {b}"}},  // a "{" inside the content is ordinary
        {"} {x}}", {"{x}"}},
        {"{unclosed name", {"{unclosed name}"}},
        {"{\u00A0wert\u00A0}", {"{wert}"}},  // trimming removes non-ASCII whitespace too
        {"{äß:>3}", {"{äß}"}},
    };
    for (const auto& c : cases) EXPECT_EQ(brace_placeholders(c.text), c.placeholders) << c.text;
}

TEST(HasRepeatedWord, Table) {
    struct Case {
        std::string text;
        bool repeated;
    };
    const Case cases[] = {
        {"", false},
        {"the", false},
        {"the the", true},
        {"The, the.", true},
        {"1 1", true},
        {"the -- the", false},
        {"a b a", false},
        {"ΟΔΟΣ οδος", true},  // final sigma when lower-casing the capital word
        {"Straße STRASSE", false},
        {"ä\u00A0Ä", true},  // a no-break space separates words
        {"x²  x²", true},
        {"(a) [a]", true},
        {"don't don't", true},
    };
    for (const auto& c : cases) EXPECT_EQ(has_repeated_word(c.text), c.repeated) << c.text;
}

TEST(PrintfPlaceholders, Table) {
    struct Case {
        std::string text;
        Texts placeholders;
    };
    const Case cases[] = {
        {"", {}},
        {"%s and %d", {"%s", "%d"}},
        {"%(name)s has %(count)d", {"%(name)s", "%(count)d"}},
        {"100%", {}},
        {"%%d", {}},
        {"%(a)%d", {"%d"}},
        {"%5d %-5s %.2f % d %(n)5d", {}},
        {"%()s", {"%()s"}},
        {"%(unclosed", {}},
        {"%(x)", {}},
        {"%(x)s%(y", {"%(x)s"}},
        {"%ä%s", {"%s"}},
        {"%(ä)r", {"%(ä)r"}},
        {"%a%b%c%e%E%f%F%g%G%i%o%u%x%X%r",
         {"%a", "%b", "%c", "%e", "%E", "%f", "%F", "%g", "%G", "%i", "%o", "%u", "%x", "%X", "%r"}},
        {"%y %z", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(printf_placeholders(c.text), c.placeholders) << c.text;
}

TEST(UnmatchedPlaceholders, MultisetDifferenceInFirstOrder) {
    EXPECT_EQ(unmatched_placeholders({"%s", "%s", "%d"}, {"%s"}), (Texts{"%s", "%d"}));
    EXPECT_EQ(unmatched_placeholders({"%d", "%s"}, {"%s", "%d"}), Texts{});
    EXPECT_EQ(unmatched_placeholders({}, {"%s"}), Texts{});
    EXPECT_EQ(unmatched_placeholders({"{a}", "{b}", "{a}"}, {}), (Texts{"{a}", "{b}", "{a}"}));
    EXPECT_EQ(unmatched_placeholders({"{A}"}, {"{a}"}), Texts{"{A}"});
}

TEST(EscapeSequences, Table) {
    struct Case {
        std::string text;
        Texts escapes;
    };
    const Case cases[] = {
        {"", {}},
        {"tab\\there", {"\\t"}},
        {"line\\nbreak", {}},
        {"lone\\", {}},
        {"two \\\\ in a row", {"\\\\"}},
        {"\\x \\a \\x", {"\\a", "\\x", "\\x"}},
        {"\\ä", {"\\ä"}},
        {"\\\\n", {"\\\\"}},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_sequences(c.text), c.escapes) << c.text;
}

}  // namespace
}  // namespace vorlane
