/*
 * Tests plural rule handling. PluralExpression parses a C-like Plural-Forms expression and
 * evaluates it in unsigned 64-bit arithmetic, giving no value on division by zero.
 * find_plural_forms and plural_form_usage read nplurals and the rule from a header. The results
 * feed the singular form and the forms that serve a single count. PluralSources::from_header
 * carries these into per-entry questions: which source string each msgstr form translates, and
 * whether it is compared with msgid_plural.
 */
#include "catalog/plural_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_entry.h"

namespace vorlane {
namespace {

// Form 0 for counts ending in 1 except 11; form 1 for endings 2 to 4 outside the teens; else 2.
// For 21: 21%10 is 1 and 21%100 is 21, so 0.
constexpr const char* kRussian = "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)";
// The conditional has no enclosing parentheses, so the parser must take a bare top-level ?: chain.
constexpr const char* kCzech = "(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2";
// Six forms: 105%100 is 5, in 3 to 10, so 3; 111%100 is 11, so 4; 100%100 is 0, falling through to
// 5.
constexpr const char* kArabic = "n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5";
// Like kRussian, except that form 1 takes every ending from 2 to 9 outside the teens, not just 2
// to 4.
constexpr const char* kLithuanian = "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && (n%100<10 || n%100>=20) ? 1 : 2)";

// A parse failure is recorded as a test failure, so a case expecting nullopt passes only through
// evaluation, e.g. a division by zero.
std::optional<std::uint64_t> eval(const std::string& expression, std::uint64_t n) {
    const auto parsed = PluralExpression::parse(expression);
    if (!parsed) {
        ADD_FAILURE() << "does not parse: " << expression;
        return std::nullopt;
    }
    return parsed->evaluate(n);
}

// Precedence and associativity follow C: arithmetic above comparison above && and ||, with ?:
// lowest. Arithmetic wraps modulo 2^64, so "1-n" at 2 gives UINT64_MAX. Division or modulo by zero
// yields no value instead of a number.
TEST(PluralExpression, EvaluatesLikeC) {
    const struct {
        std::string expression;
        std::uint64_t n;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"0", 7, 0},
        {"n != 1", 1, 0},
        {"n != 1", 0, 1},
        {"(n != 1)", 2, 1},
        {"n > 1", 1, 0},
        {"n+2*3", 1, 7},
        {"(n+2)*3", 1, 9},
        {"n-1-1", 5, 3},  // left to right
        {"20/n/2", 2, 5},
        {"2<3<1", 0, 0},  // (2<3)<1
        {"!n", 0, 1},
        {"!!n", 5, 1},
        {"!n+1", 0, 2},  // (!n)+1
        {"n<=2 && n>=2", 2, 1},
        {"n==0 || n==5", 5, 1},
        {"n==1 ? 0 : n==2 ? 1 : 2", 2, 1},  // right to left
        {"n ? 1 ? 2 : 3 : 4", 1, 2},
        {"1-n", 2, UINT64_MAX},  // unsigned, wraps
        {"18446744073709551617", 0, 1},  // 2^64 + 1 wraps to 1
        {"\t n  %  10 ", 23, 3},
        {kRussian, 1, 0},
        {kRussian, 11, 2},
        {kRussian, 21, 0},
        {kRussian, 22, 1},
        {kRussian, 112, 2},
        {kArabic, 0, 0},
        {kArabic, 105, 3},
        {kArabic, 111, 4},
        {kArabic, 100, 5},
        {"n/0", 3, std::nullopt},
        {"n%(n-n)", 3, std::nullopt},
        {"n==0 ? 1 : 5/n", 0, 1},  // the branch not taken is not evaluated
        {"n==0 || 5/n", 0, 1},
        {"n!=0 && 5/n", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(c.expression, c.n), c.expected) << c.expression << " at n=" << c.n;
}

// Rejected: empty text, operators C lacks or that are not allowed (%%, =, &, |, unary -),
// unbalanced parentheses, incomplete ternaries, unknown names, trailing tokens, ';' or a newline,
// and a non-ASCII byte. Also rejected are nesting past kMaxDepth and expressions past kMaxNodes.
TEST(PluralExpression, RejectsWhatIsNoExpression) {
    // Far past the depth limit; it must be rejected rather than parsed.
    const std::string deep_open(100000, '(');
    // One parenthesis pair beyond kMaxDepth around n.
    std::string deep =
        std::string(PluralExpression::kMaxDepth + 1, '(') + "n" + std::string(PluralExpression::kMaxDepth + 1, ')');
    // kMaxNodes '+' operators with kMaxNodes + 1 operands, well above the node limit.
    std::string long_sum = "n";
    for (std::size_t i = 0; i < PluralExpression::kMaxNodes; ++i) long_sum += "+n";
    const std::vector<std::string> cases = {
        "",
        "n %% 2",
        "n = 1",
        "n & 1",
        "n | 1",
        "(n",
        "n)",
        "n ? 1",
        "n ? : 1",
        "-n",
        "x",
        "n != 1 x",
        "1 2",
        "n;",
        "n\n",
        "!",
        deep_open,
        deep,
        long_sum,
        std::string(100000, '!') + "n",
        "n==1 ? 0 : (",
        "n\xff",
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(PluralExpression::parse(text).has_value()) << text.substr(0, 40);
    }
    // Within the limits the same shapes parse.
    const std::string nested =
        std::string(PluralExpression::kMaxDepth - 1, '(') + "n" + std::string(PluralExpression::kMaxDepth - 1, ')');
    // kMaxDepth - 1 pairs still parse and give n itself, 4.
    EXPECT_EQ(eval(nested, 4), 4u);
    // Forty negations: !3 is 0, !!3 is 1, and an even count ends at 1.
    EXPECT_EQ(eval(std::string(40, '!') + "n", 3), 1u);
}

// Puts Plural-Forms between other header lines, so the lookup must find it by its key mid-header.
std::string header_with(const std::string& plural_forms) {
    return "Project-Id-Version: x\nContent-Type: text/plain; charset=UTF-8\nPlural-Forms: " + plural_forms +
           "\nX-Generator: y\n";
}

// The form that translates the msgid: the one chosen for 1, when no count
// above one chooses it too.
TEST(PluralForms, SingularFormIsTheFormOfOneWhenItServesNoCountAboveOne) {
    using Form = std::optional<std::uint64_t>;
    const struct {
        const char* name;
        std::string header;
        Form expected;
    } cases[] = {
        {"one form (ja, zh, ko)", header_with("nplurals=1; plural=0;"), std::nullopt},
        {"ru: 21, 31, ...", header_with(std::string("nplurals=3; plural=") + kRussian + ";"), std::nullopt},
        {"lt", header_with(std::string("nplurals=3; plural=") + kLithuanian + ";"), std::nullopt},
        {"sl: form 1 serves 101", header_with("nplurals=4; plural=(n%100==1 ? 1 : n%100==2 ? 2 : 3);"), std::nullopt},
        {"de", header_with("nplurals=2; plural=(n != 1);"), 0},
        {"fr: form 0 serves 0 and 1", header_with("nplurals=2; plural=(n > 1);"), 0},
        {"cs", header_with(std::string("nplurals=3; plural=") + kCzech + ";"), 0},
        {"ar: form 0 serves 0, form 1 serves 1", header_with(std::string("nplurals=6; plural=") + kArabic + ";"), 1},
        {"only a count beyond 1000 shares the form of one",
         header_with("nplurals=2; plural=n == 1 || n == 2000000 ? 0 : 1;"), std::nullopt},
        {"no trailing semicolon", "Plural-Forms: nplurals=1; plural=0", std::nullopt},
        {"items in another order", "Plural-Forms: plural=(n != 1); nplurals=2;", 0},
        {"a taken-only-at-zero division guarded", header_with("nplurals=2; plural=n==0 ? 1 : (2/n) > 5;"),
         std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<PluralFormUsage> usage = plural_form_usage(c.header);
        ASSERT_TRUE(usage.has_value()) << c.name;
        EXPECT_EQ(usage->singular_form, c.expected) << c.name;
        // from_header must report the same singular form as plural_form_usage.
        EXPECT_EQ(PluralSources::from_header(c.header).singular_form, c.expected) << c.name;
    }
}

TEST(PluralForms, FindsTheCountAndTheExpressionText) {
    // The expression text is cut between "plural=" and ';', with surrounding spaces trimmed.
    const auto found = find_plural_forms(header_with("nplurals=3;  plural=(n%10==1 ? 0 : 1) ;"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->nplurals, 3u);
    EXPECT_EQ(found->expression, "(n%10==1 ? 0 : 1)");
    // A header without a Plural-Forms line yields nothing.
    EXPECT_FALSE(find_plural_forms("Language: de\n").has_value());
}

// The Plural-Forms lines of the real catalogs vorlane is tried on, each with
// the forms that serve a single count and, beside them, the forms msgfmt -c
// (gettext 0.21) lets leave out a python-format placeholder, found by
// compiling a catalog per form. msgfmt lets a form off when fewer than five
// counts from 0 to 1000 choose it; a form that serves two counts or more
// must hold the number, so ours are never more than msgfmt's.
TEST(PluralForms, SingleCountFormsOfRealCatalogs) {
    using Forms = std::vector<SingleCountForm>;
    const struct {
        const char* language;
        const char* plural_forms;
        Forms single;
        std::vector<std::uint64_t> msgfmt_lets_off;
    } cases[] = {
        {"de", "nplurals=2; plural=(n != 1);", {{0, 1}}, {0}},
        {"de (searxng)", "nplurals=2; plural=n != 1;", {{0, 1}}, {0}},
        {"fr: form 0 serves 0 and 1", "nplurals=2; plural=(n > 1);", {}, {0}},
        {"ar (flask-admin)",
         "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 && n%100<=99 ? "
         "4 : 5);",
         {{0, 0}, {1, 1}, {2, 2}},
         {0, 1, 2}},
        {"ar (searxng, securedrop)",
         "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;",
         {{0, 0}, {1, 1}, {2, 2}},
         {0, 1, 2}},
        {"uk",
         "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
         {},
         {}},
        {"uk (searxng): form 3 serves no whole count",
         "nplurals=4; plural=(n % 1 == 0 && n % 10 == 1 && n % 100 != 11 ? 0 : n % 1 == 0 && n % 10 >= 2 && n % 10 <= "
         "4 && (n % 100 < 12 || n % 100 > 14) ? 1 : n % 1 == 0 && (n % 10 ==0 || (n % 10 >=5 && n % 10 <=9) || (n % "
         "100 >=11 && n % 100 <=14 )) ? 2: 3);",
         {},
         {3}},
        {"ru",
         "nplurals=3; plural=n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2;",
         {},
         {}},
        {"pl", "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);", {{0, 1}}, {0}},
        {"pl (searxng)",
         "nplurals=4; plural=(n==1 ? 0 : (n%10>=2 && n%10<=4) && (n%100<12 || n%100>14) ? 1 : n!=1 && (n%10>=0 && "
         "n%10<=1) || (n%10>=5 && n%10<=9) || (n%100>=12 && n%100<=14) ? 2 : 3);",
         {{0, 1}},
         {0, 3}},
        {"ga: forms 2 and 3 serve four counts each",
         "nplurals=5; plural=n==1 ? 0 : n==2 ? 1 : (n>2 && n<7) ? 2 :(n>6 && n<11) ? 3 : 4;",
         {{0, 1}, {1, 2}},
         {0, 1, 2, 3}},
        {"ja", "nplurals=1; plural=0;", {}, {}},
        {"cs: form 1 serves 2, 3 and 4", "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;", {{0, 1}}, {0, 1}},
        {"cy: form 3 serves 8 and 11",
         "nplurals=4; plural=(n==1) ? 0 : (n==2) ? 1 : (n != 8 && n != 11) ? 2 : 3;",
         {{0, 1}, {1, 2}},
         {0, 1, 3}},
        {"he (searxng)",
         "nplurals=4; plural=(n == 1) ? 0 : ((n == 2) ? 1 : ((n > 10 && n % 10 == 0) ? 2 : 3));",
         {{0, 1}, {1, 2}},
         {0, 1}},
        {"ro", "nplurals=3; plural=(n==1 ? 0 : (n==0 || (n%100>0 && n%100<20)) ? 1 : 2);", {{0, 1}}, {0}},
        {"sl", "nplurals=4; plural=(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3);", {}, {}},
        {"es (indico): form 1 serves the millions",
         "nplurals=3; plural=n == 1 ? 0 : n != 0 && n % 1000000 == 0 ? 1 : 2;",
         {{0, 1}},
         {0, 1}},
        {"pt_BR (calibre-web): form 4 serves 0 and the millions",
         "nplurals=6; plural=(n==1 ? 0 : n%10==1 && n%100!=11 && n%100!=71 && n%100!=91 ? 1 : n%10==2 && n%100!=12 && "
         "n%100!=72 && n%100!=92 ? 2 : (n%10==3 || n%10==4 || n%10==9) && n%100!=13 && n%100!=14 && n%100!=19 && "
         "n%100!=73 && n%100!=74 && n%100!=79 && n%100!=93 && n%100!=94 && n%100!=99 ? 3 : n%1000000==0 ? 4 : 5);",
         {{0, 1}},
         {0, 4}},
    };
    for (const auto& c : cases) {
        const std::optional<PluralFormUsage> usage = plural_form_usage(header_with(c.plural_forms));
        ASSERT_TRUE(usage.has_value()) << c.language;
        EXPECT_EQ(usage->single_count_forms, c.single) << c.language;
        for (const SingleCountForm& single : usage->single_count_forms) {
            // Each single-count form found must also be one msgfmt lets off, so these results
            // never exempt more than msgfmt does.
            EXPECT_NE(std::find(c.msgfmt_lets_off.begin(), c.msgfmt_lets_off.end(), single.form),
                      c.msgfmt_lets_off.end())
                << c.language << ": form " << single.form << " is stricter in msgfmt";
        }
        // from_header must carry the same single-count forms.
        EXPECT_EQ(PluralSources::from_header(header_with(c.plural_forms)).single_count_forms, c.single) << c.language;
    }
}

// An unusable rule leaves form 0 to the msgid and the later forms to
// msgid_plural, with no single-count forms.
TEST(PluralForms, UnusableRulesHaveNoSingleCountForms) {
    for (const std::string& header : {
             // Unusable: division by zero for every n or at 500, a form past nplurals (n%3 gives 2
             // with two forms), unbalanced parentheses, missing or zero or non-numeric nplurals, a
             // missing rule, no header at all, "Plural-Forms:" only inside another field's value,
             // and nesting too deep to parse.
             header_with("nplurals=2; plural=n/(n-n);"),
             header_with("nplurals=2; plural=n%3;"),
             header_with("nplurals=2; plural=(n != 1"),
             header_with("plural=(n != 1);"),
             std::string("Content-Type: text/plain; charset=UTF-8\n"),
             std::string(""),
             header_with("nplurals=1; plural=n %% 1;"),
             header_with("nplurals=2; plural=(5/(n-500)) ? 1 : 0;"),
             header_with("nplurals=0; plural=0;"),
             header_with("nplurals=one; plural=0;"),
             header_with("nplurals=1;"),
             std::string("X-Note: Plural-Forms: nplurals=1; plural=0;\n"),
             header_with("nplurals=1; plural=" + std::string(5000, '(') + "0;"),
         }) {
        EXPECT_FALSE(plural_form_usage(header).has_value()) << header.substr(0, 80);
        const PluralSources sources = PluralSources::from_header(header);
        // Falls back to the default: rule unknown, singular form 0, no single-count forms.
        EXPECT_EQ(sources, PluralSources{}) << header.substr(0, 80);
        EXPECT_FALSE(sources.rule_known);
        EXPECT_EQ(sources.singular_form, 0u);
    }
    // A larger count that divides by zero or gives no form is left out of
    // the sample: form 0 still serves 1 only.
    const auto usage = plural_form_usage(header_with("nplurals=2; plural=n > 5000 ? 7 / (n - n) : n != 1;"));
    ASSERT_TRUE(usage.has_value());
    EXPECT_EQ(usage->single_count_forms, (std::vector<SingleCountForm>{{0, 1}}));
}

// single_count gives the one count that selects a form of a plural entry. For Arabic, form 0 gives
// 0 and form 2 gives 2. Form 3 serves many counts, form 9 is past nplurals, and a non-plural entry
// has no counts, so those give nullopt.
TEST(PluralSources, SingleCountOfEachForm) {
    CatalogEntry single;
    single.msgid = "Save";
    CatalogEntry plural;
    plural.msgid = "%(num)d file";
    plural.msgid_plural = "%(num)d files";
    const PluralSources arabic =
        PluralSources::from_header(header_with(std::string("nplurals=6; plural=") + kArabic + ";"));
    EXPECT_EQ(arabic.single_count(plural, 0), 0u);
    EXPECT_EQ(arabic.single_count(plural, 2), 2u);
    EXPECT_EQ(arabic.single_count(plural, 3), std::nullopt);
    EXPECT_EQ(arabic.single_count(plural, 9), std::nullopt);
    EXPECT_EQ(arabic.single_count(single, 0), std::nullopt);
}

TEST(PluralSources, SourceOfEachForm) {
    CatalogEntry single;
    single.msgid = "Save";
    CatalogEntry plural;
    plural.msgid = "One file";
    plural.msgid_plural = "%(num)d files";
    const PluralSources unknown;
    const PluralSources german = PluralSources::from_header(header_with("nplurals=2; plural=(n != 1);"));
    const PluralSources japanese = PluralSources::from_header(header_with("nplurals=1; plural=0;"));
    const PluralSources arabic =
        PluralSources::from_header(header_with(std::string("nplurals=6; plural=") + kArabic + ";"));
    // German: rule known, form 0 is singular, and it serves count 1 alone.
    EXPECT_EQ(german, (PluralSources{true, 0, {{0, 1}}}));
    // Japanese: rule known, but the single form also serves many counts, so there is no singular
    // form.
    EXPECT_EQ(japanese, (PluralSources{true, std::nullopt, {}}));

    const struct {
        const char* name;
        const PluralSources& sources;
        std::vector<bool> takes_plural;  // forms 0, 1, ...
        std::vector<bool> compared_with_plural;
    } cases[] = {
        {"unknown rule", unknown, {false, true, true}, {false, false, false}},
        {"de", german, {false, true}, {false, true}},
        {"ja", japanese, {true}, {true}},
        {"ar: form 1 serves n = 1",
         arabic,
         {true, false, true, true, true, true},
         {true, false, true, true, true, true}},
    };
    for (const auto& c : cases) {
        for (std::size_t form = 0; form < c.takes_plural.size(); ++form) {
            EXPECT_EQ(c.sources.takes_plural(plural, form), c.takes_plural[form]) << c.name << " form " << form;
            EXPECT_EQ(c.sources.source_of_form(plural, form), c.takes_plural[form] ? "%(num)d files" : "One file")
                << c.name << " form " << form;
            EXPECT_EQ(c.sources.compared_with_plural(plural, form), c.compared_with_plural[form])
                << c.name << " form " << form;
        }
        // A non-plural entry gives its msgid for form 0 under any rule and is never compared with
        // a plural.
        EXPECT_EQ(c.sources.source_of_form(single, 0), "Save") << c.name;
        EXPECT_FALSE(c.sources.takes_plural(single, 0)) << c.name;
        EXPECT_FALSE(c.sources.compared_with_plural(single, 0)) << c.name;
    }
}

}  // namespace
}  // namespace vorlane
