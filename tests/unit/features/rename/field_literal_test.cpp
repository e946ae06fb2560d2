/*
 * Tests writing a new msgid into a string literal that sits in the replacement field of one or
 * more f-strings. There the literal may hold no backslash and none of an enclosing f-string's own
 * quotes, and no line break unless every enclosing f-string is triple-quoted. FieldPlace carries
 * the quote styles of the enclosing f-strings and the text before and after the literal.
 * write_field_literal may choose new quotes, write_field_content keeps the literal's quotes, and
 * both give nullopt when nothing fits. The last test extracts real f-strings, rewrites them and
 * checks the value and the enclosing f-strings.
 */
#include "features/rename/field_literal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "test_support/string_quotes.h"

namespace vorlane {
namespace {

// For write_field_literal, old_literal is the whole literal. For write_field_content it is only
// the prefix and opening quote. before and after are the text around the literal, where
// neighbouring quote characters can join new quotes into a closing run.
struct LiteralCase {
    std::vector<StringQuotes> enclosing;
    const char* old_literal;
    std::string value;
    std::optional<std::string> written;  // none: not writable
    const char* before = "_(";
    const char* after = ")";
};

// A single-character quote that holds the value is taken before a triple one. For example, in
// f"..." the value "it's" fits neither '...' nor "...", so '''it's''' is written. "ends'" cannot
// go into '''...''' because its last quote would join the closing three.
TEST(WriteFieldLiteral, WritesTheValueAsItIsInQuotesThatHoldIt) {
    const std::vector<LiteralCase> cases = {
        // In f"...": no double quote, no backslash, no line break.
        {{kDouble}, "'x'", "Hi", "'Hi'"},
        {{kDouble}, "'x'", "it's", "'''it's'''"},
        {{kDouble}, "'x'", "say \"hi\"", std::nullopt},
        {{kDouble}, "'x'", "C:\\dir", std::nullopt},
        {{kDouble}, "'x'", "two\nlines", std::nullopt},
        {{kDouble}, "'x'", "a\rb", std::nullopt},
        {{kDouble}, "'x'", std::string("a\0b", 3), std::nullopt},
        {{kDouble}, "'x'", "tab\there", "'tab\there'"},
        {{kDouble}, "'x'", "#{}:!", "'#{}:!'"},
        {{kDouble}, "r'x'", "it's", "r'''it's'''"},  // the prefix stays
        {{kDouble}, "u'''x'''", "Hi", "u'''Hi'''"},
        {{kDouble}, "'''x'''", "ends'", std::nullopt},  // a final own quote closes early
        {{kDouble}, "'a' 'b'", "Hi", "'Hi'"},  // a concatenation becomes one literal
        // In f'...': no single quote.
        {{kSingle}, "\"x\"", "it's", std::nullopt},
        {{kSingle}, "\"x\"", "say \"hi\" now", "\"\"\"say \"hi\" now\"\"\""},
        {{kSingle}, "\"x\"", "say \"hi\"", std::nullopt},
        {{kSingle}, "'x'", "Hi", "\"Hi\""},  // a literal in the f-string's own quote
        // In f"""...""": no three double quotes, line breaks in triple quotes.
        {{kTripleDouble}, "'x'", "say \"hi\"", "'say \"hi\"'"},
        {{kTripleDouble}, "'x'", "it's", "\"it's\""},
        {{kTripleDouble}, "'x'", "it's \"so\"", "'''it's \"so\"'''"},
        {{kTripleDouble}, "'x'", "two\nlines", "'''two\nlines'''"},
        {{kTripleDouble}, "'x'", "a\"\"\"b", std::nullopt},
        {{kTripleDouble}, "'x'", "a\"\"b", "'a\"\"b'"},
        {{kTripleDouble}, "\"\"\"x\"\"\"", "Hi", "'''Hi'''"},
        {{kTripleDouble}, "'x'", "C:\\dir", std::nullopt},
        // ... also across the literal's edges.
        {{kTripleDouble}, "\"x\"", "Hi", "'Hi'", "_(\"\"", ")"},
        {{kTripleDouble}, "\"x\"", "Hi", "'Hi'", "_(", "\"\")"},
        // In f'''...''': the mirror image.
        {{kTripleSingle}, "\"x\"", "it's", "\"it's\""},
        {{kTripleSingle}, "'x'", "Hi", "'Hi'"},
        {{kTripleSingle}, "'x'", "it's", "\"it's\""},
        {{kTripleSingle}, "\"x\"", "a'''b", std::nullopt},
        // Nested: every enclosing f-string limits.
        {{kTripleDouble, kSingle}, "\"x\"", "Hi", "\"Hi\""},
        {{kTripleDouble, kSingle}, "\"x\"", "it's", std::nullopt},
        {{kTripleDouble, kSingle}, "\"x\"", "say \"hi\"", std::nullopt},
        {{kTripleDouble, kSingle}, "\"x\"", "two\nlines", std::nullopt},
        {{kTripleDouble, kTripleSingle}, "'x'", "two\nlines", std::nullopt},
        {{kTripleDouble, kTripleSingle}, "'x'", "Hi", "'Hi'"},
        {{kSingle, kDouble}, "'x'", "Hi", std::nullopt},
    };
    // The streamed message names the literal, the value and the place, since the same literal
    // recurs across cases.
    for (const LiteralCase& c : cases) {
        const FieldPlace place{c.enclosing, c.before, c.after};
        EXPECT_EQ(write_field_literal(c.old_literal, c.value, place), c.written)
            << c.old_literal << " <- " << c.value << " between " << c.before << " and " << c.after;
    }
}

// Only the text between the literal's existing quotes is produced, so the quotes never change. In
// the last two cases, the value ab" before the text "" would form three double quotes and close
// the enclosing f""", while the same value before a plain ) fits.
TEST(WriteFieldContent, KeepsTheLiteralsQuotesOrWritesNothing) {
    const std::vector<LiteralCase> cases = {
        {{kDouble}, "'", "Hi", "Hi", "_('", "')"},
        {{kDouble}, "'", "it's", std::nullopt, "_('", "')"},
        {{kDouble}, "'''", "it's", "it's", "_('''", "''')"},
        {{kDouble}, "'''", "ends'", std::nullopt, "_('''", "''')"},
        {{kDouble}, "r'", "C:\\dir", std::nullopt, "_(r'", "')"},
        {{kSingle}, "\"", "say \"hi\"", std::nullopt, "_(\"", "\")"},
        {{kTripleDouble}, "'''", "two\nlines", "two\nlines", "_('''", "''')"},
        {{kTripleDouble}, "'", "two\nlines", std::nullopt, "_('", "')"},
        // Three double quotes formed with what follows the cursor.
        {{kTripleDouble}, "'", "ab\"", std::nullopt, "_('", "\"\"')"},
        {{kTripleDouble}, "'", "ab\"", "ab\"", "_('", "')"},
    };
    for (const LiteralCase& c : cases) {
        const FieldPlace place{c.enclosing, c.before, c.after};
        EXPECT_EQ(write_field_content(c.old_literal, c.value, place), c.written)
            << c.old_literal << " <- " << c.value << " between " << c.before << " and " << c.after;
    }
}

// Whatever is written into a field reads back as the value, and leaves the
// f-strings around the call as they were.
TEST(WriteFieldLiteral, ExtractorReadsBackTheValueInTheSameFields) {
    // The sources cover each f-string quote kind, a format spec, a raw f-string, nested f-strings
    // and a triple-quoted literal next to another field.
    const std::vector<std::string> sources = {
        "f\"{_('x')}\"",     "f'{_(\"x\")}'",  "f\"\"\"{_('x')}\"\"\"",        "f'''{_(\"x\")}'''",
        "f\"{v:{_('x')}}\"", "rf'{_(\"x\")}'", "f\"\"\"{f'{_(\"x\")}'}\"\"\"", "f'''{_(\"\"\"x\"\"\")} {y}'''",
    };
    const std::vector<std::string> values = {"Hi",         "it's",   "say \"hi\"", "it's \"so\"",
                                             "two\nlines", "a\"\"b", "a''b",       "#{}:!"};
    const KeywordMap keywords = build_keyword_map({});
    // Each source is one line, so byte_column offsets index the whole text directly.
    for (const std::string& source : sources) {
        const std::vector<ExtractedCall> calls = extract_python(source, keywords);
        ASSERT_EQ(calls.size(), 1u) << source;
        const ByteRange range = *calls[0].msgid_range;
        // fstrings_around takes a span of ranges and gives one list per range; the only one here
        // is front().
        const std::vector<StringQuotes> enclosing = fstrings_around(source, {&range, 1}).front();
        ASSERT_FALSE(enclosing.empty()) << source;
        const std::string before = source.substr(0, range.start.byte_column);
        const std::string old_literal =
            source.substr(range.start.byte_column, range.end.byte_column - range.start.byte_column);
        const std::string after = source.substr(range.end.byte_column);
        for (const std::string& value : values) {
            const auto literal = write_field_literal(old_literal, value, FieldPlace{enclosing, before, after});
            // Values that the place cannot hold are skipped here; the tables above check which
            // those are.
            if (!literal) continue;
            const std::string edited = before + *literal + after;
            const std::vector<ExtractedCall> read = extract_python(edited, keywords);
            ASSERT_EQ(read.size(), 1u) << edited;
            EXPECT_EQ(read[0].msgid, value) << edited;
            // The new quotes must neither close an enclosing f-string nor open another, so the
            // enclosing list must stay equal.
            EXPECT_EQ(fstrings_around(edited, {&*read[0].msgid_range, 1}).front(), enclosing) << edited;
        }
    }
}

}  // namespace
}  // namespace vorlane
