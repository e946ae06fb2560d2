/*
 * Checks that SourcePrefilter's quick scan of raw text never refuses a text in which the full
 * extraction, extract_python or extract_jinja, finds a call or record. Hand-written cases pin down
 * answers both ways, including texts with odd characters between a name and its parenthesis. A
 * second test covers configured keyword names. Randomized runs build texts from pieces or from
 * damaged seed sources and assert that each text is either accepted or yields nothing. Those runs
 * also demand many refusals and many real calls, so a filter that accepts everything, or inputs
 * that never hold a call, cannot pass.
 */
#include "extract/source_prefilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "extract/jinja_extractor.h"
#include "extract/python_extractor.h"

namespace vorlane {
namespace {

// The filter only has to accept what the parser would find, so texts where junk such as "$" or "!"
// separates the name from "(" are still expected to pass.
TEST(SourcePrefilter, KeepsEveryTextTheParserFindsACallIn) {
    const KeywordMap none;
    const SourcePrefilter filter(none);
    struct Case {
        std::string text;
        bool may_hold;
    };
    for (const Case& c : std::vector<Case>{
             {"_(\"x\")\n", true},
             {"obj.gettext('a')\n", true},
             {"_ $ (\"x\")\n", true},
             {"_ ! (\"x\")\n", true},
             {"\"s\"!egettext (\"a\")\n", true},
             {"1.e5gettext(\"a\")\n", true},
             {"x = 1\n\\\nngettext_lazy('a', 'b', n)\n", true},
             {"caf\xc3\xa9_('x')\n", true},  // the run after the non-ASCII bytes is "_"
             {"", false},
             {"print('hello')\n", false},
             {"x_(\"a\")\nfoo_bar()\ngettexts('a')\n", false},
             {"# nothing to translate: only gettexts, x_ and __init__\n", false},
         }) {
        EXPECT_EQ(filter.may_hold_call(c.text), c.may_hold) << c.text;
        // Only refusals are checked against the parser: the filter is one-sided, and an accepted
        // text may still yield no call.
        if (!c.may_hold) {
            EXPECT_TRUE(extract_python(c.text, none).empty()) << c.text;
        }
    }
}

TEST(SourcePrefilter, ConfiguredKeywords) {
    const SourcePrefilter plain(build_keyword_map({"tr", "N_"}));
    EXPECT_TRUE(plain.may_hold_call("tr('a')\n"));
    EXPECT_TRUE(plain.may_hold_call("x.N_('a')\n"));
    // A keyword must match as a whole name; "tra" is not accepted just because it begins with
    // "tr".
    EXPECT_FALSE(plain.may_hold_call("tra('a')\n"));
    // A name the scan cannot tell by its bytes turns the filter off.
    for (const char* odd : {"", "tr-x", "1tr", "\xc3\xa9t"}) {
        EXPECT_TRUE(SourcePrefilter(build_keyword_map({odd})).may_hold_call("print(1)\n")) << odd;
    }
}

// The pieces random sources are made of: keywords whole and in part, names
// around them, every ASCII punctuation character, digits, quotes, line
// breaks, continuation lines and non-ASCII bytes.
const std::vector<std::string>& pieces() {
    // Built once, on the first call. The loop below adds every printable ASCII character from 33
    // to 126, so characters already in the list, such as "(" or ".", appear twice and are picked
    // twice as often.
    static const std::vector<std::string> kPieces = [] {
        std::vector<std::string> p = {
            "_",
            "gettext",
            "ngettext",
            "pgettext_lazy",
            "gettext_lazy",
            "tr",
            "N_",
            "x",
            "e5",
            "1",
            "0x1f",
            "1.",
            ".5",
            "1e",
            "lazy",
            "get",
            "text",
            "n",
            "_x",
            "u",
            "f",
            "rb",
            "(",
            ")",
            "\"a\"",
            "'b'",
            "\"",
            "'",
            "\"\"\"",
            "'''",
            "\n",
            "\n    ",
            "\\\n",
            " ",
            "\t",
            "\r\n",
            ",",
            "def ",
            "class ",
            "lambda",
            "if ",
            ":",
            "\xc3\xa9",
            "\xe2\x82\xac",
            "\xff",
            "#",
            "%",
            "{",
            "}",
            "[",
            "]",
            "=",
            ".",
            "!",
            "$",
            "?",
            "`",
            "\\",
            "@",
            ";",
            "{{",
            "}}",
            "{%",
            "%}",
            "{%-",
            "-%}",
            "trans",
            "endtrans",
            "pluralize",
            "|",
        };
        for (char c = 33; c < 127; ++c) p.emplace_back(1, c);
        return p;
    }();
    return kPieces;
}

// Draws pieces_count pieces uniformly, with repeats; callers pass 1 to 24.
std::string random_text(std::mt19937& random, std::size_t pieces_count) {
    std::uniform_int_distribution<std::size_t> pick(0, pieces().size() - 1);
    std::string text;
    for (std::size_t i = 0; i < pieces_count; ++i) text += pieces()[pick(random)];
    return text;
}

// Real-looking sources broken in random places: a byte replaced, removed or
// inserted, or a piece put in.
std::string mutate(std::string text, std::mt19937& random) {
    // Applies one to six random damages, each at a position drawn afresh from the current length.
    std::uniform_int_distribution<int> times(1, 6);
    for (int n = times(random); n > 0; --n) {
        // The range includes text.size(), so an insert can append at the end; a replace or an
        // erase at that position, or on an empty text, does nothing.
        std::uniform_int_distribution<std::size_t> at(0, text.size());
        const std::size_t where = at(random);
        switch (random() % 4) {
            case 0:
                // Bytes below 128 include NUL and control characters, so the filter also meets
                // them in otherwise ordinary code.
                if (where < text.size()) text[where] = static_cast<char>(random() % 128);
                break;
            case 1:
                if (where < text.size()) text.erase(where, 1);
                break;
            case 2: text.insert(where, 1, static_cast<char>(random() % 128)); break;
            default: text.insert(where, pieces()[random() % pieces().size()]); break;
        }
    }
    return text;
}

// The filter against the full parse and walk: a text it refuses must yield
// no call. Also checks that it does refuse texts, so that the comparison
// means something.
enum class Language { Python, Template };

// Feeds kTexts texts through both the filter and the matching extractor. Even indices get a fresh
// random text, odd ones a damaged copy of a random seed. Language picks may_hold_call with
// extract_python, or may_hold_template_record with extract_jinja.
void expect_no_call_dropped(const KeywordMap& keywords, const std::vector<std::string>& seeds, unsigned seed,
                            Language language = Language::Python) {
    const SourcePrefilter filter(keywords);
    std::mt19937 random(seed);
    std::size_t refused = 0;
    std::size_t with_calls = 0;
    constexpr std::size_t kTexts = 12000;
    for (std::size_t i = 0; i < kTexts; ++i) {
        const std::string text =
            i % 2 == 0 ? random_text(random, 1 + random() % 24) : mutate(seeds[random() % seeds.size()], random);
        const bool python = language == Language::Python;
        const bool may_hold = python ? filter.may_hold_call(text) : filter.may_hold_template_record(text);
        const bool has_calls = !(python ? extract_python(text, keywords) : extract_jinja(text, keywords)).empty();
        if (!may_hold) ++refused;
        if (has_calls) ++with_calls;
        // ASSERT stops at the first dropped call. PrintToString shows the text with its control
        // and non-ASCII bytes escaped, so it can be pasted back as a case.
        ASSERT_TRUE(may_hold || !has_calls) << "a call was dropped in: " << ::testing::PrintToString(text);
    }
    // With 12000 texts each count must exceed 1200, so the property is tested on texts that are
    // both refused and rich in calls.
    EXPECT_GT(refused, kTexts / 10);
    EXPECT_GT(with_calls, kTexts / 10);
}

// Mixed so that damage can create or destroy calls: keywords called directly and through
// attributes, a seed with a keyword only inside strings, and one with no keyword at all.
const std::vector<std::string> kSeeds = {
    "from gettext import gettext as _\n\nprint(_(\"Hello\"))\n",
    "msg = ngettext('one', 'many', n) % {'n': n}\n",
    "class A:\n    label = gettext_lazy(\"Label\")\n    def f(self):\n        return self.tr('x')\n",
    "x = 1.5e5\ny = obj.attr.N_(\"a\" \"b\")\nz = [i for i in range(3)]\n",
    "def f():\n    return pgettext('ctx', 'msg')  # note\n",
    "s = \"gettext\" + '_' + f\"{x}\"\n",
    "print('nothing to translate here')\nvalue = compute(1, 2)\n",
};

// Fixed seeds (17, 29, 41) make each run repeat the same texts, so a failure reproduces.
TEST(SourcePrefilter, NeverDropsACallOfTheBuiltInKeywords) { expect_no_call_dropped(KeywordMap{}, kSeeds, 17); }

TEST(SourcePrefilter, NeverDropsACallOfConfiguredKeywords) {
    // "lazy" as a keyword stresses names that are also the tail of built-in ones such as
    // "gettext_lazy".
    expect_no_call_dropped(build_keyword_map({"tr", "N_", "lazy"}), kSeeds, 29);
}

// Cover calls inside {{ }}, trans blocks with pluralize and whitespace-trimming markers, and two
// templates with only plain tags and expressions.
const std::vector<std::string> kTemplateSeeds = {
    "<h1>{{ _(\"Hello\") }}</h1>\n<p>{{ gettext('World') | e }}</p>\n",
    "{% trans count=n %}One item{% pluralize %}{{ count }} items{% endtrans %}\n",
    "{%- trans user=name -%}\n  Hello {{ user }}\n{%- endtrans %}\n",
    "{{ ngettext('%(num)d apple', '%(num)d apples', n) }} {{ x.tr('a') }}\n",
    "<ul>{% for item in items %}<li>{{ item.name }}</li>{% endfor %}</ul>\n",
    "{% if user %}{{ user.label }}{% else %}{{ none }}{% endif %}\n",
};

TEST(SourcePrefilter, NeverDropsARecordOfATemplate) {
    expect_no_call_dropped(build_keyword_map({"tr", "N_"}), kTemplateSeeds, 41, Language::Template);
}

}  // namespace
}  // namespace vorlane
