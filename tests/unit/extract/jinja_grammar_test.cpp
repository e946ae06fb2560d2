// The Jinja2 grammar: language record, node shapes, precedences and the
// places where templates do not parse.
#include "extract/jinja_extractor.h"
#include "test_support/syntax_dump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vorlane {
namespace {

using test::dump_template;
using test::parse_template;

// Pins the generated language record: ABI level, name, metadata version, field and state counts,
// and the set of supertypes. These numbers shift with almost any grammar edit, so after
// regenerating parser.c from a changed grammar they fail here and must be updated deliberately.
TEST(JinjaGrammar, LanguageRecord) {
    const TSLanguage* language = tree_sitter_jinja2();
    // Repeated calls must return the same pointer, so callers may compare or cache the language
    // record.
    EXPECT_EQ(language, tree_sitter_jinja2());
    EXPECT_EQ(ts_language_abi_version(language), 15u);
    EXPECT_STREQ(ts_language_name(language), "jinja2");
    const TSLanguageMetadata* metadata = ts_language_metadata(language);
    // ASSERT ends the test on a null record, so the three field reads below never dereference
    // null.
    ASSERT_NE(metadata, nullptr);
    // Together these three checks pin version 0.1.0.
    EXPECT_EQ(metadata->major_version, 0);
    EXPECT_EQ(metadata->minor_version, 1);
    EXPECT_EQ(metadata->patch_version, 0);
    // The field, state and symbol counts are raw sizes of the generated tables. They detect an
    // unnoticed regeneration but say nothing about correctness.
    EXPECT_EQ(ts_language_field_count(language), 31u);
    EXPECT_EQ(ts_language_state_count(language), 1405u);
    // 210 grammar symbols, the unused error-recovery sentinel token and the
    // alias "not in" (the runtime counts aliases as symbols).
    EXPECT_EQ(ts_language_symbol_count(language), 212u);

    // count is an out-parameter that ts_language_supertypes fills with the length of the array it
    // returns.
    uint32_t count = 0;
    const TSSymbol* supertypes = ts_language_supertypes(language, &count);
    std::set<std::string> names;
    // The names go into a set, so the comparison ignores the order in which the runtime lists
    // supertypes and collapses any repeats.
    for (uint32_t i = 0; i < count; ++i) names.insert(ts_language_symbol_name(language, supertypes[i]));
    // Exactly these four hidden rules must be supertypes. A fifth one, or a missing one, fails the
    // test.
    EXPECT_EQ(names, (std::set<std::string>{"_expression", "_literal", "_node", "_primary_expression"}));
}

// 64-bit FNV-1a, as grammars/jinja2/stamp.mjs computes it.
std::string fnv1a64(const std::string& bytes) {
    // The hash starts from the 64-bit FNV offset basis; every file hashed here begins from it.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Bytes are read as unsigned char, so a byte of 0x80 or above is XORed in as 128..255 rather
    // than being sign-extended into the upper bits.
    for (const unsigned char byte : bytes) {
        // XOR first and multiply second is what makes this FNV-1a. Swapping the two steps gives a
        // different hash that would not match the stamp.
        hash ^= byte;
        // uint64_t is unsigned, so the product wraps modulo 2^64 instead of overflowing.
        hash *= 0x100000001b3ull;
    }
    std::ostringstream out;
    // The hash is printed in zero-padded hex of width 16, so it is always 16 characters. For
    // example, a hash of 0xab prints as "00000000000000ab". This keeps the text aligned with the
    // fixed-width entries the stamp file is compared against.
    out << std::hex << std::setw(16) << std::setfill('0') << hash;
    return out.str();
}

// Returns the file's bytes unchanged. Binary mode stops newline translation, so a file hashes the
// same on every platform. If the file cannot be opened, the failure is recorded and an empty
// string is returned, which then fails the caller's comparison too.
std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // EXPECT is used rather than ASSERT, because gtest's ASSERT macros cannot return from a
    // function that returns a value. The path is printed with the failure.
    EXPECT_TRUE(in.good()) << path;
    // The istreambuf_iterator pair copies every character, whitespace included, up to end of
    // stream.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// parser.c is generated from grammar.js and must be regenerated (with
// grammars/jinja2/regenerate.sh) whenever the grammar or its scanner changes.
TEST(JinjaGrammar, GeneratedParserIsCurrent) {
    // VORLANE_SOURCE_DIR must be defined by the build as a string. The trailing slash lets the
    // relative paths below be appended directly.
    const std::string dir = std::string(VORLANE_SOURCE_DIR) + "/grammars/jinja2/";
    // The expected stamp is exactly two newline-terminated lines, grammar.js first and
    // src/scanner.c second, each a path followed by a space and a 16-digit hash.
    const std::string expected = "grammar.js " + fnv1a64(read_whole(dir + "grammar.js")) + "\nsrc/scanner.c " +
                                 fnv1a64(read_whole(dir + "src/scanner.c")) + "\n";
    // The whole stamp file is compared as one string. An extra line, a reordered line or a missing
    // final newline fails, just as a stale hash does.
    EXPECT_EQ(read_whole(dir + "src/grammar.stamp"), expected)
        << "grammar.js or src/scanner.c changed: run grammars/jinja2/regenerate.sh";
}

// Pairs a template with its expected dump. Both members point at string literals, so the cases
// need no storage of their own.
struct GoldenCase {
    const char* text;
    const char* dump;
};

// Each case is parsed and dumped on its own, and the comparison uses EXPECT, so one mismatch does
// not stop the rest of the list. The failure message names the template. With with_anonymous set,
// unnamed tokens appear as quoted kinds, such as ("[").
void expect_goldens(const std::vector<GoldenCase>& cases, bool with_anonymous = false) {
    for (const auto& c : cases) {
        EXPECT_EQ(dump_template(c.text, with_anonymous), c.dump) << "template: " << c.text;
    }
}

// In each dump, a node prints as (kind@start-end children), with half-open byte offsets and a
// field name prefixed as "field:". Whitespace before "}}" belongs to print_end: in "{{ f()() }}",
// print_end@8-11 covers " }}". Nested calls put the inner call in the name field. "(1,)" is a
// tuple, "()" is an empty tuple, and "(a)" is only parenthesized.
TEST(JinjaGrammar, Expressions) {
    expect_goldens({
        {"", "(source_file@0-0)"},
        {"{{ f()() }}",
         "(source_file@0-11 (print@0-11 (print_begin@0-2) (function_call@3-8 name:(function_call@3-6 "
         "name:(identifier@3-4))) (print_end@8-11)))"},
        {"{{ x.0 }}",
         "(source_file@0-9 (print@0-9 (print_begin@0-2) (attribute_access@3-6 object:(identifier@3-4) "
         "attribute:(number@5-6)) (print_end@6-9)))"},
        {"{{ (1,) }}{{ () }}{{ (a) }}",
         "(source_file@0-27 (print@0-10 (print_begin@0-2) (tuple@3-7 (number@4-5)) (print_end@7-10)) "
         "(print@10-18 (print_begin@10-12) (tuple@13-15) (print_end@15-18)) "
         "(print@18-27 (print_begin@18-20) (parenthesized_expression@21-24 (identifier@22-23)) (print_end@24-27)))"},
        {"{{ a[1:2:3] }}",
         "(source_file@0-14 (print@0-14 (print_begin@0-2) (subscript@3-11 object:(identifier@3-4) "
         "(slice@5-10 start:(number@5-6) stop:(number@7-8) step:(number@9-10))) (print_end@11-14)))"},
        // The filter pipes are hidden: one filter node with two filter fields.
        {"{{ a | default('x') | e }}",
         "(source_file@0-26 (print@0-26 (print_begin@0-2) (filter@3-23 value:(identifier@3-4) "
         "filter:(filter_name@7-19 name:(identifier@7-14) positional_argument:(string@15-18)) "
         "filter:(filter_name@22-23 name:(identifier@22-23))) (print_end@23-26)))"},
        {"{{ {'a': 1, 'b': [1, 2,]} }}",
         "(source_file@0-28 (print@0-28 (print_begin@0-2) (dict@3-25 (pair@4-10 key:(string@4-7) value:(number@9-10)) "
         "(pair@12-24 key:(string@12-15) value:(list@17-24 (number@18-19) (number@21-22)))) (print_end@25-28)))"},
        {"{{ \"x\" }}{{ true }}{{ None }}",
         "(source_file@0-29 (print@0-9 (print_begin@0-2) (string@3-6) (print_end@6-9)) "
         "(print@9-19 (print_begin@9-11) (boolean@12-16) (print_end@16-19)) "
         "(print@19-29 (print_begin@19-21) (none@22-26) (print_end@26-29)))"},
        {"{{ x is divisibleby 3 }}",
         "(source_file@0-24 (print@0-24 (print_begin@0-2) (test_expression@3-21 value:(identifier@3-4) "
         "(is_keyword@4-7) test:(test_call@8-21 name:(identifier@8-19) argument:(number@19-21))) (print_end@21-24)))"},
        {"{{ x is f(1) }}",
         "(source_file@0-15 (print@0-15 (print_begin@0-2) (test_expression@3-12 value:(identifier@3-4) "
         "(is_keyword@4-7) test:(function_call@8-12 name:(identifier@8-9) positional_argument:(number@10-11))) "
         "(print_end@12-15)))"},
        {"{{ x is not none }}",
         "(source_file@0-19 (print@0-19 (print_begin@0-2) (test_expression@3-16 value:(identifier@3-4) "
         "(is_keyword@4-7) (not_keyword@8-11) test:(none@12-16)) (print_end@16-19)))"},
    });
}

// Passes true, so anonymous tokens are dumped as well. Token spans include the whitespace before
// them: the first "not in" child covers bytes 4-8, " not".
TEST(JinjaGrammar, AnonymousTokensAndAlias) {
    expect_goldens(
        {
            // Two operator children of the alias kind "not in", texts "not" and "in".
            {"{{ a not in b }}",
             "(source_file@0-16 (print@0-16 (print_begin@0-2) (binary_expression@3-13 left:(identifier@3-4) "
             "operator:(\"not in\"@4-8) operator:(\"not in\"@8-11) right:(identifier@12-13)) (print_end@13-16)))"},
            // An empty slice: two ":" and no fields.
            {"{{ a[::] }}",
             "(source_file@0-11 (print@0-11 (print_begin@0-2) (subscript@3-8 object:(identifier@3-4) (\"[\"@4-5) "
             "(slice@5-7 (\":\"@5-6) (\":\"@6-7)) (\"]\"@7-8)) (print_end@8-11)))"},
        },
        true);
}

// Binding shows in the nesting: the node that covers more text binds more loosely. In "a - b - c",
// the left child spans 3-8 ("a - b"), so "-" groups to the left. In "a ** b ** c", the right child
// spans 8-14 ("b ** c"), so "**" groups to the right.
TEST(JinjaGrammar, Precedence) {
    expect_goldens({
        // The ternary binds loosest and nests to the right.
        {"{{ a or b if c else d }}",
         "(source_file@0-24 (print@0-24 (print_begin@0-2) (ternary_expression@3-21 value:(binary_expression@3-9 "
         "left:(identifier@3-4) right:(identifier@8-9)) (if_keyword@9-12) condition:(identifier@13-14) "
         "(else_keyword@14-19) alternative:(identifier@20-21)) (print_end@21-24)))"},
        {"{{ a if b else c if d else e }}",
         "(source_file@0-31 (print@0-31 (print_begin@0-2) (ternary_expression@3-28 value:(identifier@3-4) "
         "(if_keyword@4-7) condition:(identifier@8-9) (else_keyword@9-14) alternative:(ternary_expression@15-28 "
         "value:(identifier@15-16) (if_keyword@16-19) condition:(identifier@20-21) (else_keyword@21-26) "
         "alternative:(identifier@27-28))) (print_end@28-31)))"},
        {"{{ a if b if c else d else e }}",
         "(source_file@0-31 (print@0-31 (print_begin@0-2) (ternary_expression@3-28 value:(identifier@3-4) "
         "(if_keyword@4-7) condition:(ternary_expression@8-21 value:(identifier@8-9) (if_keyword@9-12) "
         "condition:(identifier@13-14) (else_keyword@14-19) alternative:(identifier@20-21)) (else_keyword@21-26) "
         "alternative:(identifier@27-28)) (print_end@28-31)))"},
        // "not" takes "a" alone before "and", but a whole comparison, concatenation or test.
        {"{{ not a and b }}",
         "(source_file@0-17 (print@0-17 (print_begin@0-2) (binary_expression@3-14 left:(unary_expression@3-8 "
         "operand:(identifier@7-8)) right:(identifier@13-14)) (print_end@14-17)))"},
        {"{{ not a == b }}",
         "(source_file@0-16 (print@0-16 (print_begin@0-2) (unary_expression@3-13 operand:(binary_expression@7-13 "
         "left:(identifier@7-8) right:(identifier@12-13))) (print_end@13-16)))"},
        {"{{ not a ~ b }}",
         "(source_file@0-15 (print@0-15 (print_begin@0-2) (unary_expression@3-12 operand:(binary_expression@7-12 "
         "left:(identifier@7-8) right:(identifier@11-12))) (print_end@12-15)))"},
        {"{{ not a is t }}",
         "(source_file@0-16 (print@0-16 (print_begin@0-2) (unary_expression@3-13 operand:(test_expression@7-13 "
         "value:(identifier@7-8) (is_keyword@8-11) test:(identifier@12-13))) (print_end@13-16)))"},
        // A test takes what binds tighter than itself.
        {"{{ a == b is c }}",
         "(source_file@0-17 (print@0-17 (print_begin@0-2) (test_expression@3-14 value:(binary_expression@3-9 "
         "left:(identifier@3-4) right:(identifier@8-9)) (is_keyword@9-12) test:(identifier@13-14)) "
         "(print_end@14-17)))"},
        {"{{ a and b is t }}",
         "(source_file@0-18 (print@0-18 (print_begin@0-2) (binary_expression@3-15 left:(identifier@3-4) "
         "right:(test_expression@9-15 value:(identifier@9-10) (is_keyword@10-13) test:(identifier@14-15))) "
         "(print_end@15-18)))"},
        // A filter applies to the primary right before its pipe.
        {"{{ a | f + 1 }}",
         "(source_file@0-15 (print@0-15 (print_begin@0-2) (binary_expression@3-12 left:(filter@3-8 "
         "value:(identifier@3-4) filter:(filter_name@7-8 name:(identifier@7-8))) right:(number@11-12)) "
         "(print_end@12-15)))"},
        {"{{ a or b | f }}",
         "(source_file@0-16 (print@0-16 (print_begin@0-2) (binary_expression@3-13 left:(identifier@3-4) "
         "right:(filter@8-13 value:(identifier@8-9) filter:(filter_name@12-13 name:(identifier@12-13)))) "
         "(print_end@13-16)))"},
        {"{{ a ** b | f }}",
         "(source_file@0-16 (print@0-16 (print_begin@0-2) (binary_expression@3-13 left:(identifier@3-4) "
         "right:(filter@8-13 value:(identifier@8-9) filter:(filter_name@12-13 name:(identifier@12-13)))) "
         "(print_end@13-16)))"},
        {"{{ not x | f }}",
         "(source_file@0-15 (print@0-15 (print_begin@0-2) (unary_expression@3-12 operand:(filter@7-12 "
         "value:(identifier@7-8) filter:(filter_name@11-12 name:(identifier@11-12)))) (print_end@12-15)))"},
        {"{{ -x | f }}",
         "(source_file@0-12 (print@0-12 (print_begin@0-2) (filter@3-9 value:(unary_expression@3-5 "
         "operand:(identifier@4-5)) filter:(filter_name@8-9 name:(identifier@8-9))) (print_end@9-12)))"},
        {"{{ -x ** 2 }}",
         "(source_file@0-13 (print@0-13 (print_begin@0-2) (binary_expression@3-10 left:(unary_expression@3-5 "
         "operand:(identifier@4-5)) right:(number@9-10)) (print_end@10-13)))"},
        // "**" nests to the right, "-" to the left.
        {"{{ a ** b ** c }}",
         "(source_file@0-17 (print@0-17 (print_begin@0-2) (binary_expression@3-14 left:(identifier@3-4) "
         "right:(binary_expression@8-14 left:(identifier@8-9) right:(identifier@13-14))) (print_end@14-17)))"},
        {"{{ a - b - c }}",
         "(source_file@0-15 (print@0-15 (print_begin@0-2) (binary_expression@3-12 left:(binary_expression@3-8 "
         "left:(identifier@3-4) right:(identifier@7-8)) right:(identifier@11-12)) (print_end@12-15)))"},
    });
}

// An unknown tag name opens a custom_statement, and the next tag that is not a known keyword
// closes it. Arguments are expressions placed side by side without commas. In "{% cache 10 'k'
// %}", the arguments cover bytes 9-11 and 11-15. The comma form is rejected in DoesNotParse below.
TEST(JinjaGrammar, CustomTagArguments) {
    expect_goldens({
        {"{% cache 10 'k' %}x{% endcache %}",
         "(source_file@0-33 (custom_statement@0-33 (custom_open@0-18 (statement_begin@0-2) name:(identifier@3-8) "
         "argument:(number@9-11) argument:(string@11-15) (statement_end@15-18)) (text@18-19) "
         "(custom_close@19-33 (statement_begin@19-21) name:(identifier@22-30) (statement_end@30-33))))"},
        // The closing name is not compared with the opening one.
        {"{% cache %}{% endif %}",
         "(source_file@0-22 (custom_statement@0-22 (custom_open@0-11 (statement_begin@0-2) name:(identifier@3-8) "
         "(statement_end@9-11)) (custom_close@11-22 (statement_begin@11-13) name:(identifier@14-19) "
         "(statement_end@19-22))))"},
        // A test name is never extended among arguments: "(1)" is the next argument.
        {"{% t x is f (1) %}{% endt %}",
         "(source_file@0-28 (custom_statement@0-28 (custom_open@0-18 (statement_begin@0-2) name:(identifier@3-4) "
         "argument:(test_expression@5-11 value:(identifier@5-6) (is_keyword@6-9) test:(identifier@10-11)) "
         "argument:(parenthesized_expression@11-15 (number@13-14)) (statement_end@15-18)) "
         "(custom_close@18-28 (statement_begin@18-20) name:(identifier@21-25) (statement_end@25-28))))"},
        {"{% t - x [1] %}{% endt %}",
         "(source_file@0-25 (custom_statement@0-25 (custom_open@0-15 (statement_begin@0-2) name:(identifier@3-4) "
         "argument:(unary_expression@5-8 operand:(identifier@7-8)) argument:(list@8-12 (number@10-11)) "
         "(statement_end@12-15)) (custom_close@15-25 (statement_begin@15-17) name:(identifier@18-22) "
         "(statement_end@22-25))))"},
        {"{% t - x.y %}{% endt %}",
         "(source_file@0-23 (custom_statement@0-23 (custom_open@0-13 (statement_begin@0-2) name:(identifier@3-4) "
         "argument:(unary_expression@5-10 operand:(attribute_access@7-10 object:(identifier@7-8) "
         "attribute:(identifier@9-10))) (statement_end@10-13)) (custom_close@13-23 (statement_begin@13-15) "
         "name:(identifier@16-20) (statement_end@20-23))))"},
        {"{% t a.b (1) %}{% endt %}",
         "(source_file@0-25 (custom_statement@0-25 (custom_open@0-15 (statement_begin@0-2) name:(identifier@3-4) "
         "argument:(attribute_access@5-8 object:(identifier@5-6) attribute:(identifier@7-8)) "
         "argument:(parenthesized_expression@8-12 (number@10-11)) (statement_end@12-15)) "
         "(custom_close@15-25 (statement_begin@15-17) name:(identifier@18-22) (statement_end@22-25))))"},
        // "endif" cannot close the "if" from inside a custom block: it is that block's end tag.
        {"{% if a %}{% endfoo %}{% endendfoo %}{% endif %}",
         "(source_file@0-48 (if_statement@0-48 (if_open@0-10 (statement_begin@0-2) (if_keyword@3-5) "
         "condition:(identifier@6-7) (statement_end@7-10)) (custom_statement@10-37 (custom_open@10-22 "
         "(statement_begin@10-12) name:(identifier@13-19) (statement_end@20-22)) (custom_close@22-37 "
         "(statement_begin@22-24) name:(identifier@25-34) (statement_end@34-37))) (if_close@37-48 "
         "(statement_begin@37-39) (endif_keyword@40-45) (statement_end@45-48))))"},
    });
}

// One golden case per statement kind. The if case puts else before elif and still parses without
// error, so the grammar does not enforce clause order. Trailing-space placement again follows the
// token spans, for example statement_end@7-10.
TEST(JinjaGrammar, Statements) {
    expect_goldens({
        {"{% for a, b in items if a recursive %}x{% else %}y{% endfor %}",
         "(source_file@0-62 (for_statement@0-62 (for_open@0-38 (statement_begin@0-2) (for_keyword@3-6) "
         "target:(unpacking@7-11 (identifier@7-8) (identifier@10-11)) (in_keyword@12-14) iterable:(identifier@15-20) "
         "(for_condition@20-25 (if_keyword@20-23) condition:(identifier@24-25)) (recursive_keyword@25-35) "
         "(statement_end@35-38)) (text@38-39) (else_clause@39-49 (statement_begin@39-41) (else_keyword@42-46) "
         "(statement_end@46-49)) (text@49-50) (for_close@50-62 (statement_begin@50-52) (endfor_keyword@53-59) "
         "(statement_end@59-62))))"},
        {"{% if a %}{% else %}{% elif b %}{% endif %}",
         "(source_file@0-43 (if_statement@0-43 (if_open@0-10 (statement_begin@0-2) (if_keyword@3-5) "
         "condition:(identifier@6-7) (statement_end@7-10)) (else_clause@10-20 (statement_begin@10-12) "
         "(else_keyword@13-17) (statement_end@17-20)) (elif_clause@20-32 (statement_begin@20-22) (elif_keyword@23-27) "
         "condition:(identifier@28-29) (statement_end@29-32)) (if_close@32-43 (statement_begin@32-34) "
         "(endif_keyword@35-40) (statement_end@40-43))))"},
        {"{% trans 'ctx' trimmed count=n %}One{% pluralize count %}Many {{ count }}{% endtrans %}",
         "(source_file@0-87 (trans_statement@0-87 (trans_open@0-33 (statement_begin@0-2) (trans_keyword@3-8) "
         "context:(string@9-14) (trimmed_keyword@15-22) arguments:(trans_arguments@23-30 (assignment@23-30 "
         "name:(identifier@23-28) value:(identifier@29-30))) (statement_end@30-33)) (text@33-36) "
         "(pluralize_clause@36-57 (statement_begin@36-38) (pluralize_keyword@38-48) variable:(identifier@49-54) "
         "(statement_end@54-57)) (text@57-62) (print@62-73 (print_begin@62-64) (identifier@65-70) "
         "(print_end@70-73)) (trans_close@73-87 (statement_begin@73-75) (endtrans_keyword@75-84) "
         "(statement_end@84-87))))"},
        {"{% set a, b = (1, 2) %}",
         "(source_file@0-23 (set_statement@0-23 (statement_begin@0-2) (set_keyword@3-6) (assignment@7-20 "
         "name:(unpacking@7-11 (identifier@7-8) (identifier@10-11)) value:(tuple@14-20 (number@15-16) "
         "(number@18-19))) (statement_end@20-23)))"},
        {"{% raw %}{% endraw %}",
         "(source_file@0-21 (raw_statement@0-21 (raw_open@0-9 (statement_begin@0-2) (raw_keyword@3-6) "
         "(statement_end@6-9)) (raw_close@9-21 (statement_begin@9-11) (endraw_keyword@11-18) (statement_end@18-21))))"},
        {"{% extends 'base.html' %}",
         "(source_file@0-25 (extends_statement@0-25 (statement_begin@0-2) (extends_keyword@3-10) "
         "template:(string@11-22) (statement_end@22-25)))"},
        {"{% include 'a' ignore missing without context %}",
         "(source_file@0-48 (include_statement@0-48 (statement_begin@0-2) (include_keyword@3-10) "
         "template:(string@11-14) (ignore_missing@14-29 (ignore_keyword@14-21) (missing_keyword@21-29)) "
         "(without_context@29-45 (without_keyword@29-37) (context_keyword@37-45)) (statement_end@45-48)))"},
        {"{% import 'forms.html' as forms with context %}",
         "(source_file@0-47 (import_statement@0-47 (statement_begin@0-2) (import_keyword@3-9) template:(string@10-22) "
         "(as_keyword@22-25) alias:(identifier@26-31) (with_context@31-44 (with_keyword@31-36) "
         "(context_keyword@36-44)) (statement_end@44-47)))"},
        {"{% from 'f' import a as b, c %}",
         "(source_file@0-31 (from_statement@0-31 (statement_begin@0-2) (from_keyword@3-7) template:(string@8-11) "
         "(import_keyword@11-18) (import_name@19-25 name:(identifier@19-20) (as_keyword@20-23) "
         "alias:(identifier@24-25)) (import_name@27-28 name:(identifier@27-28)) (statement_end@28-31)))"},
        {"{% block title scoped required %}x{% endblock title %}",
         "(source_file@0-54 (block_statement@0-54 (block_open@0-33 (statement_begin@0-2) (block_keyword@3-8) "
         "name:(identifier@9-14) (scoped_keyword@14-21) (required_keyword@21-30) (statement_end@30-33)) "
         "(text@33-34) (block_close@34-54 (statement_begin@34-36) (endblock_keyword@37-45) name:(identifier@46-51) "
         "(statement_end@51-54))))"},
        {"{% macro m(a, *args, **kw, b=1) %}x{% endmacro m %}",
         "(source_file@0-51 (macro_statement@0-51 (macro_open@0-34 (statement_begin@0-2) (macro_keyword@3-8) "
         "name:(identifier@9-10) (parameter@11-12 name:(identifier@11-12)) (parameter@14-19 name:(identifier@15-19)) "
         "(parameter@21-25 name:(identifier@23-25)) (parameter@27-30 name:(identifier@27-28) default:(number@29-30)) "
         "(statement_end@31-34)) (text@34-35) (macro_close@35-51 (statement_begin@35-37) (endmacro_keyword@38-46) "
         "name:(identifier@47-48) (statement_end@48-51))))"},
        {"{% set x | upper | trim %}y{% endset %}",
         "(source_file@0-39 (set_block@0-39 (set_block_open@0-26 (statement_begin@0-2) (set_keyword@3-6) "
         "target:(identifier@7-8) filter:(filter_name@11-16 name:(identifier@11-16)) filter:(filter_name@19-23 "
         "name:(identifier@19-23)) (statement_end@24-26)) (text@26-27) (set_block_close@27-39 (statement_begin@27-29) "
         "(endset_keyword@30-36) (statement_end@36-39))))"},
        {"{% call(user) m.n.render(1) %}x{% endcall %}",
         "(source_file@0-44 (call_block@0-44 (call_open@0-30 (statement_begin@0-2) (call_keyword@3-7) "
         "(caller_args@7-13 name:(identifier@8-12)) call:(method_call@14-27 object:(attribute_access@14-17 "
         "object:(identifier@14-15) attribute:(identifier@16-17)) method:(identifier@18-24) "
         "positional_argument:(number@25-26)) (statement_end@27-30)) (text@30-31) (call_close@31-44 "
         "(statement_begin@31-33) (endcall_keyword@34-41) (statement_end@41-44))))"},
        {"{% with a = 1, b.c = 2 %}x{% endwith %}",
         "(source_file@0-39 (with_statement@0-39 (with_open@0-25 (statement_begin@0-2) (with_keyword@3-7) "
         "arguments:(with_arguments@8-22 (assignment@8-13 name:(identifier@8-9) value:(number@12-13)) "
         "(assignment@15-22 name:(attribute_access@15-18 object:(identifier@15-16) attribute:(identifier@17-18)) "
         "value:(number@21-22))) (statement_end@22-25)) (text@25-26) (with_close@26-39 (statement_begin@26-28) "
         "(endwith_keyword@29-36) (statement_end@36-39))))"},
        {"{% do items.append(1) %}",
         "(source_file@0-24 (do_statement@0-24 (statement_begin@0-2) (do_keyword@3-5) expression:(method_call@6-21 "
         "object:(identifier@6-11) method:(identifier@12-18) positional_argument:(number@19-20)) "
         "(statement_end@21-24)))"},
        {"{% autoescape false %}x{% endautoescape %}",
         "(source_file@0-42 (autoescape_statement@0-42 (autoescape_open@0-22 (statement_begin@0-2) "
         "(autoescape_keyword@3-13) value:(boolean@14-19) (statement_end@19-22)) (text@22-23) "
         "(autoescape_close@23-42 (statement_begin@23-25) (endautoescape_keyword@26-39) (statement_end@39-42))))"},
        {"{% debug %}",
         "(source_file@0-11 (debug_statement@0-11 (statement_begin@0-2) (debug_keyword@3-8) (statement_end@8-11)))"},
        {"{% filter upper | trim %}x{% endfilter %}",
         "(source_file@0-41 (filter_statement@0-41 (filter_open@0-25 (statement_begin@0-2) (filter_keyword@3-9) "
         "filter:(filter_name@10-15 name:(identifier@10-15)) filter:(filter_name@18-22 name:(identifier@18-22)) "
         "(statement_end@23-25)) (text@25-26) (filter_close@26-41 (statement_begin@26-28) (endfilter_keyword@29-38) "
         "(statement_end@38-41))))"},
    });
}

// Fields inside the hidden dotted rules of a call tag are found from the
// parent by field lookup.
TEST(JinjaGrammar, DottedCallFieldLookup) {
    // Slices the source by the node's byte offsets. The offsets are in bytes, which matches how
    // substr counts positions.
    const auto text_of = [](std::string_view source, TSNode node) {
        return std::string(source.substr(ts_node_start_byte(node), ts_node_end_byte(node) - ts_node_start_byte(node)));
    };
    const std::string source = "{% call a.b.c.render() %}{% endcall %}";
    const auto parsed = parse_template(source);
    // The first named child of the root is the call block, and its first named child is the
    // opening tag.
    const TSNode open = ts_node_named_child(ts_node_named_child(parsed.root(), 0), 0);
    ASSERT_STREQ(ts_node_type(open), "call_open");
    // The last argument is the byte length of the field name: 6 for "method", 9 for "attribute"
    // and 4 for "call".
    EXPECT_EQ(text_of(source, ts_node_child_by_field_name(open, "method", 6)), "render");
    // The object field spans the whole dotted prefix "a.b.c", although the rules that build it are
    // hidden.
    const TSNode object = ts_node_child_by_field_name(open, "object", 6);
    EXPECT_EQ(text_of(source, object), "a.b.c");
    // Pins that an attribute lookup on the three-part object yields "b", the segment right after
    // "a".
    EXPECT_EQ(text_of(source, ts_node_child_by_field_name(object, "attribute", 9)), "b");

    // With a two-part prefix, the call field holds a method_call node, and its attribute field is
    // read directly from that node.
    const std::string shorter = "{% call a.b.render() %}{% endcall %}";
    const auto parsed_shorter = parse_template(shorter);
    const TSNode call =
        ts_node_child_by_field_name(ts_node_named_child(ts_node_named_child(parsed_shorter.root(), 0), 0), "call", 4);
    ASSERT_STREQ(ts_node_type(call), "method_call");
    EXPECT_EQ(text_of(shorter, ts_node_child_by_field_name(call, "attribute", 9)), "b");
}

// Templates that do not parse: only the robust fact that the tree holds an
// error is checked, not the shape of the recovery.
TEST(JinjaGrammar, DoesNotParse) {
    // Each case breaks a different rule: an empty print, a stray brace, trimmed before the context
    // string, a comment or a block tag inside trans, an unparenthesized tuple after "=", a macro
    // without parentheses, a parenthesized call object, extends inside a block, an unclosed custom
    // tag, commas between custom arguments, and endfor consumed as the custom tag's end.
    const std::vector<std::string> cases = {
        "{{ }}",
        "a{",
        "{% trans trimmed 'ctx' %}x{% endtrans %}",
        "{% trans %}a{# c #}{% endtrans %}",
        "{% trans %}{% if a %}b{% endif %}{% endtrans %}",
        "{% set a, b = 1, 2 %}",
        "{% macro m %}{% endmacro %}",
        "{% call (x).b() %}{% endcall %}",
        "{% block a %}{% extends 'a' %}{% endblock %}",
        "{% cache %}x",
        "{% cache 10, 'k' %}x{% endcache %}",
        "{% for x in y %}{% cache %}{% endfor %}",
    };
    // Each template is parsed on its own, so one recovery cannot affect the next case.
    for (const auto& text : cases) {
        const auto parsed = parse_template(text);
        // ts_node_has_error is true when an ERROR or MISSING node appears anywhere in the tree. On
        // failure, the dump shows how the parser got through the text.
        EXPECT_TRUE(ts_node_has_error(parsed.root())) << "template: " << text << "\n"
                                                      << test::dump_syntax(parsed.root());
    }
}

}  // namespace
}  // namespace vorlane
