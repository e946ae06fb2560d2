#pragma once
// The plural rule of a catalog ("Plural-Forms: nplurals=N; plural=EXPR;") and
// what it means for the source text of each translated form.
//
// A plural message has two source texts, the msgid (the singular) and the
// msgid_plural. Form 0 usually translates the singular, but in a language
// whose form 0 also serves counts other than one (Japanese with its single
// form, or Russian, whose form 0 serves 21, 31, ...), the translation of form
// 0 must read as a plural: it has to hold the plural's placeholders, and it is
// compared with msgid_plural by the gettext tools. A form that the rule
// chooses for one count only (German form 0 for 1, Arabic forms 0, 1 and 2
// for 0, 1 and 2) may instead spell that count out, without the source's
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
    // Some count from 2 to 1000 chooses form 0.
    bool form_zero_serves_plural = false;
    // The forms that exactly one count chooses, ascending by form. A form
    // that serves one count may spell it out ("Eine Datei", "ملفان") instead
    // of holding the source's placeholder; a form that no count from 0 to
    // 1000 chooses is not among them.
    std::vector<SingleCountForm> single_count_forms;
};

// None when the rule is unusable: no Plural-Forms line, no count, an
// expression that does not parse, or one that divides by zero or yields a
// form at or above the declared count for some count from 0 to 1000. (A
// larger count that does so is left out of the sample.)
std::optional<PluralFormUsage> plural_form_usage(std::string_view header_text);

// Whether the header's plural rule maps some count from 2 to 1000 to form 0.
// False when the rule is unusable (see plural_form_usage).
bool form_zero_serves_plural(std::string_view header_text);

// Which source text each form of a plural message translates in one catalog,
// and which forms serve a single count. A plain value, computed once per
// catalog from its header.
struct PluralSources {
    // Form 0 also serves counts other than one: its source is msgid_plural.
    bool form_zero_takes_plural = false;
    // As PluralFormUsage has them; empty when the rule is unusable, so that
    // every form counts as serving several counts.
    std::vector<SingleCountForm> single_count_forms;

    static PluralSources from_header(std::string_view header_text);

    // Whether form `form` of the entry translates msgid_plural: every form
    // from 1 up of a plural message, and form 0 too when it serves plural
    // counts. An entry without msgid_plural translates its msgid everywhere.
    bool takes_plural(const CatalogEntry& entry, std::size_t form) const;

    // The text form `form` of the entry translates (its msgid or its
    // msgid_plural, by takes_plural).
    const std::string& source_of_form(const CatalogEntry& entry, std::size_t form) const;

    // The one count that form `form` of a plural message serves, when it
    // serves only one; none for a form that serves several and for the form
    // of a message without msgid_plural.
    std::optional<std::uint64_t> single_count(const CatalogEntry& entry, std::size_t form) const;

    friend bool operator==(const PluralSources&, const PluralSources&) = default;
};

}  // namespace vorlane
