#pragma once
// The plural rule of a catalog ("Plural-Forms: nplurals=N; plural=EXPR;") and
// what it means for the source text of each translated form.
//
// A plural message has two source texts, the msgid (the singular, which the
// program shows for n = 1) and the msgid_plural (for every other count). Each
// form translates the English text that serves the same counts: the form the
// rule chooses for 1, when it serves no count above one (German and French
// form 0, Arabic form 1), translates the msgid; every other form translates
// msgid_plural, also a form 0 that serves 21, 31, ... (Russian), every count
// (Japanese with its single form) or only 0 (Arabic). A form that the rule
// chooses for one count only (German form 0 for 1, Arabic forms 0, 1 and 2
// for 0, 1 and 2) may spell that count out instead of writing its named
// placeholders. The rule is evaluated once per catalog, never per entry.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

struct CatalogEntry;

// A parsed plural expression: C syntax over the count `n` with unsigned
// integers, `! * / % + - < > <= >= == != && || ?:` and parentheses. The
// arithmetic is unsigned 64-bit and wraps, as the gettext runtime computes
// with unsigned long; a literal too large for it wraps too.
class PluralExpression {
public:
    // Deeper nesting than this (parentheses, "!", "?:") is not believed; no
    // language needs more than a handful of levels.
    static constexpr std::size_t kMaxDepth = 64;
    // More operands and operators than this are not believed either; it bounds
    // the work and the recursion of an evaluation.
    static constexpr std::size_t kMaxNodes = 512;

    // None when the text is not a whole expression (trailing text, an unknown
    // character, an unbalanced parenthesis) or is beyond the limits above.
    // Blanks and tabs between tokens are skipped.
    static std::optional<PluralExpression> parse(std::string_view text);

    // The form for the count n; none when the evaluation divides by zero
    // (only the branches actually taken are evaluated).
    std::optional<std::uint64_t> evaluate(std::uint64_t n) const;

private:
    enum class Op : std::uint8_t {
        Number,
        Count,
        Not,
        Mul,
        Div,
        Mod,
        Add,
        Sub,
        Less,
        Greater,
        LessEqual,
        GreaterEqual,
        Equal,
        NotEqual,
        And,
        Or,
        Choice,
    };
    struct Node {
        Op op = Op::Number;
        std::uint64_t value = 0;  // the literal of a Number
        std::uint32_t operands[3] = {0, 0, 0};  // indexes of earlier nodes
    };
    class Parser;

    std::optional<std::uint64_t> evaluate_node(std::uint32_t index, std::uint64_t n) const;

    std::vector<Node> nodes_;  // operands before their operator; the last node is the root
};

// The two items of a header's first "Plural-Forms:" line that has a
// "plural=" item: the declared count (none when it is not a number) and the
// expression text.
struct PluralFormsHeader {
    std::optional<std::uint32_t> nplurals;
    std::string expression;
};
std::optional<PluralFormsHeader> find_plural_forms(std::string_view header_text);

// A form the plural rule chooses for one count only, and that count.
struct SingleCountForm {
    std::uint64_t form = 0;
    std::uint64_t count = 0;
    friend bool operator==(const SingleCountForm&, const SingleCountForm&) = default;
};

// How a header's plural rule spreads the counts over its forms, found by
// evaluating it for every count from 0 to 1000 (the counts the gettext tools
// look at) and for a sample of larger counts (multiples of the powers of ten,
// where rules such as "n % 1000000 == 0" choose a form again).
struct PluralFormUsage {
    // The form chosen for 1 when no count above one chooses it (it may also
    // serve 0, as French form 0 does); none when it also serves plural counts.
    std::optional<std::uint64_t> singular_form;
    // The forms that exactly one count chooses, ascending by form. A form
    // that serves one count may spell it out ("Eine Datei", "ملفان") instead
    // of writing the source's named placeholder; a form that no count from 0
    // to 1000 chooses is not among them.
    std::vector<SingleCountForm> single_count_forms;
};

// None when the rule is unusable: no Plural-Forms line, no count, an
// expression that does not parse, or one that divides by zero or yields a
// form at or above the declared count for some count from 0 to 1000. (A
// larger count that does so is left out of the sample.)
std::optional<PluralFormUsage> plural_form_usage(std::string_view header_text);

// Which source text each form of a plural message translates in one catalog,
// and which forms serve a single count. A plain value, computed once per
// catalog from its header.
struct PluralSources {
    // Whether the catalog's rule could be evaluated. Without it, form 0 is
    // taken to translate the msgid and every later form msgid_plural (as under
    // the gettext default rule, n != 1), no form serves a single count, and
    // the text comparisons compare whatever form they take with the msgid.
    bool rule_known = false;
    // The form that translates the msgid (see PluralFormUsage); every other
    // form translates msgid_plural.
    std::optional<std::uint64_t> singular_form = 0;
    // As PluralFormUsage has them; empty when the rule is unusable, so that
    // every form counts as serving several counts.
    std::vector<SingleCountForm> single_count_forms;

    static PluralSources from_header(std::string_view header_text);

    // Whether form `form` of the entry translates msgid_plural: every form of
    // a plural message but the singular form. An entry without msgid_plural
    // translates its msgid everywhere.
    bool takes_plural(const CatalogEntry& entry, std::size_t form) const;

    // The text form `form` of the entry translates (its msgid or its
    // msgid_plural, by takes_plural): the text whose placeholders it must
    // hold, and the one a fix copies into it.
    const std::string& source_of_form(const CatalogEntry& entry, std::size_t form) const;

    // Whether the text comparisons (numbers, brackets, tags, ...) compare
    // form `form` with msgid_plural: when it translates msgid_plural and the
    // rule is known. Otherwise they compare it with the msgid.
    bool compared_with_plural(const CatalogEntry& entry, std::size_t form) const;

    // The one count that form `form` of a plural message serves, when it
    // serves only one; none for a form that serves several and for the form
    // of a message without msgid_plural.
    std::optional<std::uint64_t> single_count(const CatalogEntry& entry, std::size_t form) const;

    friend bool operator==(const PluralSources&, const PluralSources&) = default;
};

}  // namespace vorlane
