/*
 * Parses a C-like plural expression into a flat node list and evaluates it for a count. It then
 * reads a catalog header's Plural-Forms line, runs its rule over a sample of counts, and condenses
 * the result into which form translates the msgid and which forms serve exactly one count. Parsing
 * appends each node after its operands, so the root is the last node, and evaluate relies on that
 * order. plural_form_usage chains find_plural_forms, PluralExpression::parse and evaluate.
 * PluralSources::from_header stores that outcome once, and the per-entry queries only read the
 * stored value.
 */
#include "catalog/plural_forms.h"

#include <algorithm>

#include "catalog/catalog_entry.h"
#include "util/lines.h"
#include "util/po_edit.h"
#include "util/unicode.h"

namespace vorlane {

// Recursive descent over the C precedence levels, lowest first: "?:" (right
// to left), "||", "&&", "== !=", "< > <= >=", "+ -", "* / %", then "!" and
// the operands. Binary levels loop instead of recursing, so only "?:", "!"
// and parentheses nest, and each of them counts against kMaxDepth.
class PluralExpression::Parser {
public:
    // The parser keeps only a view of the text, so the text must outlive the parse call;
    // expression_ starts empty and collects the nodes.
    explicit Parser(std::string_view text) : text_(text) {}

    // Rvalue-qualified because it moves expression_ out, so a parser serves one parse. Example: "n
    // != 1" gives Count (0), Number 1 (1), then NotEqual over 0 and 1 (2), and the root is index
    // 2, the last node. Text left after the expression, such as the "x" of "n x", makes the whole
    // parse fail.
    std::optional<PluralExpression> parse() && {
        const std::optional<std::uint32_t> root = choice();
        skip_blanks();
        if (!root || pos_ != text_.size()) return std::nullopt;
        return std::move(expression_);
    }

private:
    enum class Level { Or, And, Equality, Relation, Sum, Product };

    // Only spaces and tabs count as blanks; any other character stops the skip and is left for the
    // grammar to accept or reject.
    void skip_blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }

    // Consumes the token when the text continues with it (after blanks).
    bool accept(std::string_view token) {
        skip_blanks();
        // Matching is a plain prefix test on the raw text, so "<" also matches the start of "<=",
        // which is why level_operator tries the longer operators first.
        if (!text_.substr(pos_).starts_with(token)) return false;
        pos_ += token.size();
        return true;
    }

    std::optional<std::uint32_t> add(Op op, std::uint64_t value, std::uint32_t a = 0, std::uint32_t b = 0,
                                     std::uint32_t c = 0) {
        // Once the cap is reached every further add fails, and the none travels up through binary,
        // choice and parse, so an oversized expression is rejected rather than cut short.
        if (expression_.nodes_.size() >= kMaxNodes) return std::nullopt;
        Node node;
        node.op = op;
        node.value = value;
        node.operands[0] = a;
        node.operands[1] = b;
        node.operands[2] = c;
        expression_.nodes_.push_back(node);
        // The returned index is always the newest node, which keeps each operator after its
        // operands in nodes_.
        return static_cast<std::uint32_t>(expression_.nodes_.size() - 1);
    }

    // The operator of `level` the text continues with, consumed; none when
    // it continues with something else. "<=" is tried before "<", and a lone
    // "=" or "&" or "|" is no operator.
    std::optional<Op> level_operator(Level level) {
        switch (level) {
            case Level::Or:
                if (accept("||")) return Op::Or;
                return std::nullopt;
            case Level::And:
                if (accept("&&")) return Op::And;
                return std::nullopt;
            case Level::Equality:
                if (accept("==")) return Op::Equal;
                if (accept("!=")) return Op::NotEqual;
                return std::nullopt;
            case Level::Relation:
                // Trying "<" first would consume it and leave "=" as the start of the right
                // operand, which primary rejects.
                if (accept("<=")) return Op::LessEqual;
                if (accept(">=")) return Op::GreaterEqual;
                if (accept("<")) return Op::Less;
                if (accept(">")) return Op::Greater;
                return std::nullopt;
            case Level::Sum:
                if (accept("+")) return Op::Add;
                if (accept("-")) return Op::Sub;
                return std::nullopt;
            case Level::Product:
                if (accept("*")) return Op::Mul;
                if (accept("/")) return Op::Div;
                if (accept("%")) return Op::Mod;
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Each level's operands are parsed by the next tighter level, ending with unary below Product.
    std::optional<std::uint32_t> operand_of(Level level) {
        switch (level) {
            case Level::Or: return binary(Level::And);
            case Level::And: return binary(Level::Equality);
            case Level::Equality: return binary(Level::Relation);
            case Level::Relation: return binary(Level::Sum);
            case Level::Sum: return binary(Level::Product);
            case Level::Product: return unary();
        }
        return std::nullopt;
    }

    // Left-associative: a op b op c is (a op b) op c.
    std::optional<std::uint32_t> binary(Level level) {
        std::optional<std::uint32_t> left = operand_of(level);
        // A failed add also makes left empty, which ends the loop and returns none.
        while (left) {
            const std::optional<Op> op = level_operator(level);
            if (!op) break;
            const std::optional<std::uint32_t> right = operand_of(level);
            if (!right) return std::nullopt;
            // The combined node becomes the next left operand: for "a - b - c" the second Sub
            // takes the first Sub's node, giving (a - b) - c.
            left = add(*op, 0, *left, *right);
        }
        return left;
    }

    std::optional<std::uint32_t> choice() {
        if (++depth_ > kMaxDepth) return std::nullopt;
        std::optional<std::uint32_t> result = binary(Level::Or);
        if (result && accept("?")) {
            // Both branches call choice again, which makes "?:" right-associative: in "n==1 ? 0 :
            // n==2 ? 1 : 2" the second "?:" becomes the otherwise branch of the first.
            const std::optional<std::uint32_t> then = choice();
            if (!then || !accept(":")) return std::nullopt;
            const std::optional<std::uint32_t> otherwise = choice();
            if (!otherwise) return std::nullopt;
            result = add(Op::Choice, 0, *result, *then, *otherwise);
        }
        --depth_;
        return result;
    }

    std::optional<std::uint32_t> unary() {
        // Each "!" nests one level deeper and counts against kMaxDepth, so "!!n" builds two Not
        // nodes over the Count. There is no unary minus: "-1" fails in primary.
        if (accept("!")) {
            if (++depth_ > kMaxDepth) return std::nullopt;
            const std::optional<std::uint32_t> operand = unary();
            --depth_;
            if (!operand) return std::nullopt;
            return add(Op::Not, 0, *operand);
        }
        return primary();
    }

    std::optional<std::uint32_t> primary() {
        skip_blanks();
        if (pos_ >= text_.size()) return std::nullopt;
        const char c = text_[pos_];
        // Only the single letter n is the count; "nx" leaves "x" as trailing text and fails the
        // parse.
        if (c == 'n') {
            ++pos_;
            return add(Op::Count, 0);
        }
        if (c >= '0' && c <= '9') {
            std::uint64_t value = 0;  // wraps on overflow, as unsigned arithmetic does
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
                // For example "12" gives 1, then 1 * 10 + 2 = 12.
                value = value * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
                ++pos_;
            }
            return add(Op::Number, value);
        }
        if (c == '(') {
            ++pos_;
            // Parentheses go back to choice, so a "?:" may appear inside them, and they count
            // against the depth through choice.
            const std::optional<std::uint32_t> inner = choice();
            if (!inner || !accept(")")) return std::nullopt;
            return inner;
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    PluralExpression expression_;
};

std::optional<PluralExpression> PluralExpression::parse(std::string_view text) { return Parser(text).parse(); }

std::optional<std::uint64_t> PluralExpression::evaluate(std::uint64_t n) const {
    if (nodes_.empty()) return std::nullopt;
    // The root is the last node, as Parser::add appends each operator after its operands.
    return evaluate_node(static_cast<std::uint32_t>(nodes_.size() - 1), n);
}

// Operands always come before their operator, so the recursion is no deeper
// than the number of nodes (at most kMaxNodes).
std::optional<std::uint64_t> PluralExpression::evaluate_node(std::uint32_t index, std::uint64_t n) const {
    const Node& node = nodes_[index];
    switch (node.op) {
        case Op::Number: return node.value;
        case Op::Count: return n;
        // Logical results are 0 or 1, as in C.
        case Op::Not: {
            const auto a = evaluate_node(node.operands[0], n);
            if (!a) return std::nullopt;
            return *a == 0 ? 1 : 0;
        }
        // And, Or and Choice evaluate their right side only when it is needed, so "n != 0 && 10 /
        // n > 1" yields 0 for n = 0 instead of failing.
        case Op::And: {
            const auto a = evaluate_node(node.operands[0], n);
            if (!a) return std::nullopt;
            if (*a == 0) return 0;
            const auto b = evaluate_node(node.operands[1], n);
            if (!b) return std::nullopt;
            return *b != 0 ? 1 : 0;
        }
        case Op::Or: {
            const auto a = evaluate_node(node.operands[0], n);
            if (!a) return std::nullopt;
            if (*a != 0) return 1;
            const auto b = evaluate_node(node.operands[1], n);
            if (!b) return std::nullopt;
            return *b != 0 ? 1 : 0;
        }
        case Op::Choice: {
            const auto condition = evaluate_node(node.operands[0], n);
            if (!condition) return std::nullopt;
            // A condition is true when nonzero; the untaken branch is never evaluated, so a
            // division by zero inside it does not count.
            return evaluate_node(node.operands[*condition != 0 ? 1 : 2], n);
        }
        default: break;
    }
    // Every remaining operator is binary, so both operands are evaluated, left first, before the
    // operator is applied.
    const auto a = evaluate_node(node.operands[0], n);
    if (!a) return std::nullopt;
    const auto b = evaluate_node(node.operands[1], n);
    if (!b) return std::nullopt;
    switch (node.op) {
        case Op::Mul: return *a * *b;
        case Op::Div:
            // Division or remainder by zero makes the whole evaluation fail instead of trapping.
            if (*b == 0) return std::nullopt;
            return *a / *b;
        case Op::Mod:
            if (*b == 0) return std::nullopt;
            return *a % *b;
        case Op::Add: return *a + *b;
        // Unsigned arithmetic wraps: for n = 0, "n - 1" yields 2^64 - 1, and "*" wraps the same
        // way.
        case Op::Sub: return *a - *b;
        case Op::Less: return *a < *b ? 1 : 0;
        case Op::Greater: return *a > *b ? 1 : 0;
        case Op::LessEqual: return *a <= *b ? 1 : 0;
        case Op::GreaterEqual: return *a >= *b ? 1 : 0;
        case Op::Equal: return *a == *b ? 1 : 0;
        case Op::NotEqual: return *a != *b ? 1 : 0;
        default: return std::nullopt;
    }
}

std::optional<PluralFormsHeader> find_plural_forms(std::string_view header_text) {
    constexpr std::string_view kKey = "Plural-Forms:";
    constexpr std::string_view kItem = "plural=";
    // Lines are trimmed before the key test, so blanks before "Plural-Forms:" are allowed; the key
    // itself must match exactly, case included.
    for (std::string_view line : split_lines_lf(header_text)) {
        const std::string_view segment = trim_unicode(line);
        if (!segment.starts_with(kKey)) continue;
        std::string_view rest = segment.substr(kKey.size());
        // Walks the ';'-separated items after the key. For "Plural-Forms: nplurals=2; plural=n !=
        // 1;" the items are "nplurals=2" and "plural=n != 1", and the expression returned is "n !=
        // 1". A line with the key but no "plural=" item lets the search go on to later lines.
        for (;;) {
            const std::size_t semi = rest.find(';');
            const std::string_view item = trim_unicode(rest.substr(0, semi));
            if (item.starts_with(kItem)) {
                // The count is read from the whole line by parse_nplurals, not from the item list
                // walked here.
                return PluralFormsHeader{parse_nplurals(segment), std::string(trim_unicode(item.substr(kItem.size())))};
            }
            if (semi == std::string_view::npos) break;
            rest.remove_prefix(semi + 1);
        }
    }
    return std::nullopt;
}

namespace {

// What the sample says of one form: how many counts chose it (two stands for
// "several"), the first of them, and whether a count above one did.
struct FormTally {
    std::uint64_t form = 0;
    std::uint64_t first_count = 0;
    unsigned counts = 0;
    bool serves_above_one = false;
};

// Forms are found by a linear scan and kept in the order they first appear. counts stops at 2,
// enough to tell one count from several. first_count is set only when a form first appears, so
// with the ascending counts plural_form_usage passes it is the smallest count that chose the form.
void tally(std::vector<FormTally>& tallies, std::uint64_t form, std::uint64_t n) {
    for (FormTally& t : tallies) {
        if (t.form != form) continue;
        if (t.counts < 2) ++t.counts;
        t.serves_above_one = t.serves_above_one || n >= 2;
        return;
    }
    tallies.push_back(FormTally{form, n, 1, n >= 2});
}

}  // namespace

std::optional<PluralFormUsage> plural_form_usage(std::string_view header_text) {
    // Every count up to here is evaluated, as the gettext tools do: enough to
    // see each rule's pattern (the rules repeat every 100 counts at most), and
    // cheap once per catalog.
    constexpr std::uint64_t kLastCount = 1000;
    const std::optional<PluralFormsHeader> header = find_plural_forms(header_text);
    // An absent count rejects the rule; a declared count of zero passes here but then fails the
    // range test below, since every form is at or above zero.
    if (!header || !header->nplurals) return std::nullopt;
    const std::optional<PluralExpression> expression = PluralExpression::parse(header->expression);
    if (!expression) return std::nullopt;

    PluralFormUsage usage;
    // At most one entry per form chosen; a rule has a handful of forms.
    std::vector<FormTally> tallies;
    std::uint64_t form_of_one = 0;
    for (std::uint64_t n = 0; n <= kLastCount; ++n) {
        const std::optional<std::uint64_t> form = expression->evaluate(n);
        // One failing count from 0 to 1000 makes the whole rule unusable, not just that count.
        if (!form || *form >= *header->nplurals) return std::nullopt;
        if (n == 1) form_of_one = *form;
        tally(tallies, *form, n);
    }
    // Larger counts only tell whether a form that one count from 0 to 1000
    // chose serves more: 1000, 2000, ..., 9 * 10^18, each also plus one.
    std::uint64_t power = 1000;
    for (int exponent = 3; exponent <= 18; ++exponent, power *= 10) {
        for (std::uint64_t digit = 1; digit <= 9; ++digit) {
            // For power 1000 and digit 1 this tries 1000, skipped as already seen, and 1001.
            // Example: under "n % 1000000 == 1 ? 0 : 1", form 0 is chosen only by 1 up to 1000,
            // but 1000001 chooses it again, so it counts as serving several and is no singular
            // form.
            for (std::uint64_t n : {digit * power, digit * power + 1}) {
                if (n <= kLastCount) continue;
                const std::optional<std::uint64_t> form = expression->evaluate(n);
                // Failures and forms outside the tallies are skipped, since these counts only
                // widen forms already seen.
                if (!form) continue;
                for (FormTally& t : tallies) {
                    if (t.form != *form) continue;
                    t.counts = 2;
                    t.serves_above_one = true;
                }
            }
        }
    }
    // For "n != 1" form 1 is chosen by 0, 2, 3 and so on, and form 0 only by 1, so singular_form
    // is 0 and single_count_forms holds form 0 with count 1.
    for (const FormTally& t : tallies) {
        if (t.counts == 1) usage.single_count_forms.push_back(SingleCountForm{t.form, t.first_count});
        if (t.form == form_of_one && !t.serves_above_one) usage.singular_form = t.form;
    }
    // Tallies follow first appearance (form 1 before form 0 under "n != 1"), so the sort is what
    // makes the list ascending by form.
    std::sort(usage.single_count_forms.begin(), usage.single_count_forms.end(),
              [](const SingleCountForm& a, const SingleCountForm& b) { return a.form < b.form; });
    return usage;
}

PluralSources PluralSources::from_header(std::string_view header_text) {
    std::optional<PluralFormUsage> usage = plural_form_usage(header_text);
    // An unusable rule leaves the defaults: rule_known false, form 0 as singular form and no
    // single-count forms.
    if (!usage) return PluralSources{};
    return PluralSources{true, usage->singular_form, std::move(usage->single_count_forms)};
}

bool PluralSources::takes_plural(const CatalogEntry& entry, std::size_t form) const {
    // With singular_form none every form of a plural entry takes msgid_plural; with singular_form
    // 0, form 0 takes the msgid and form 1 msgid_plural.
    return entry.msgid_plural.has_value() && singular_form != std::optional<std::uint64_t>(form);
}

const std::string& PluralSources::source_of_form(const CatalogEntry& entry, std::size_t form) const {
    // Returns a reference into the entry, usable only while the entry lives.
    return takes_plural(entry, form) ? *entry.msgid_plural : entry.msgid;
}

bool PluralSources::compared_with_plural(const CatalogEntry& entry, std::size_t form) const {
    // With the rule unknown this is false even where takes_plural is true.
    return rule_known && takes_plural(entry, form);
}

std::optional<std::uint64_t> PluralSources::single_count(const CatalogEntry& entry, std::size_t form) const {
    // Only plural entries have single counts; a form absent from the list serves several counts.
    if (!entry.msgid_plural) return std::nullopt;
    for (const SingleCountForm& single : single_count_forms) {
        if (single.form == form) return single.count;
    }
    return std::nullopt;
}

}  // namespace vorlane
