#include "features/diagnostics/translation_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "catalog/catalog_entry.h"
#include "features/diagnostics/rule_support.h"
#include "features/diagnostics/text_scanners.h"
#include "util/unicode.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// A message text as the checks see it: invalid UTF-8 bytes become U+FFFD, so
// every scanner result and every message built from it is valid UTF-8.
class CheckedText {
public:
    explicit CheckedText(std::string_view text) {
        if (is_valid_utf8(text)) {
            view_ = text;
        } else {
            repaired_ = to_valid_utf8(text);
            view_ = repaired_;
        }
    }
    CheckedText(const CheckedText&) = delete;
    CheckedText& operator=(const CheckedText&) = delete;

    std::string_view view() const { return view_; }

private:
    std::string repaired_;
    std::string_view view_;
};

std::vector<std::string> placeholders_of(PlaceholderStyle style, std::string_view text) {
    return style == PlaceholderStyle::Printf ? printf_placeholders(text) : brace_placeholders(text);
}

// What a form that serves a single count may leave out: a named printf
// placeholder (Python ignores the keys of the mapping a text does not use)
// and a brace placeholder (str.format ignores unused arguments). A
// positional printf placeholder ("%d", "%s") it may not: the program passes
// its value all the same, and "%" with more values than the text takes
// raises TypeError.
bool may_be_left_out(PlaceholderStyle style, std::string_view placeholder) {
    return style == PlaceholderStyle::Brace || placeholder.starts_with("%(");
}

// The placeholders of one style in an entry's source texts.
struct SourcePlaceholders {
    std::vector<std::string> msgid;
    std::vector<std::string> plural;  // empty without msgid_plural
    // What the program passes to every form: each placeholder as often as
    // the msgid or msgid_plural holds it, whichever holds it more often.
    std::vector<std::string> passed;
};

SourcePlaceholders source_placeholders(PlaceholderStyle style, std::string_view msgid,
                                       std::optional<std::string_view> plural) {
    SourcePlaceholders sources;
    sources.msgid = placeholders_of(style, msgid);
    if (plural) sources.plural = placeholders_of(style, *plural);
    sources.passed = sources.msgid;
    for (std::string& more : unmatched_placeholders(sources.plural, sources.msgid)) {
        sources.passed.push_back(std::move(more));
    }
    return sources;
}

// Reports the placeholders of the form's source text that the form lacks
// (a form that serves a single count may leave out those may_be_left_out
// allows) and those it adds beyond what the program passes. Returns how many
// it left out, reported or not.
std::size_t check_placeholders(const std::array<SourcePlaceholders, 2>& sources, bool takes_plural,
                               std::string_view form, bool serves_single_count, const ByteRange& range,
                               std::vector<Diagnostic>& out) {
    std::size_t left_out = 0;
    for (PlaceholderStyle style : {PlaceholderStyle::Printf, PlaceholderStyle::Brace}) {
        const SourcePlaceholders& source = sources[static_cast<std::size_t>(style)];
        const std::vector<std::string>& expected = takes_plural ? source.plural : source.msgid;
        const std::vector<std::string> found = placeholders_of(style, form);
        std::vector<std::string> missing = unmatched_placeholders(expected, found);
        const std::vector<std::string> extra = unmatched_placeholders(found, source.passed);
        const std::string_view label = placeholder_style_label(style);
        left_out += missing.size();
        if (serves_single_count) {
            std::erase_if(missing, [&](const std::string& placeholder) { return may_be_left_out(style, placeholder); });
        }
        if (!missing.empty()) {
            out.push_back(
                rules::formatted_code_diagnostic(range, "po/format-mismatch", label, fmt::join(missing, ", ")));
        }
        if (!extra.empty()) {
            out.push_back(rules::formatted_code_diagnostic(range, "po/extra-variable", label, fmt::join(extra, ", ")));
        }
    }
    return left_out;
}

// What a form that serves a single count wrote in place of the source's
// placeholders: that count, in digits, up to `times` times ("1 Datei" for
// "%(num)d file"). The number comparison does not count it.
struct SpelledOut {
    std::string count;
    std::size_t times = 0;
};

// Letters inside placeholders ("%s", "{name}") are not the text's own.
bool has_lowercase_letter(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[offset]);
        if (byte < 0x80) {
            if (byte >= 'a' && byte <= 'z') return true;
            ++offset;
            continue;
        }
        const DecodedChar c = decode_utf8_at(text, offset);
        if (is_unicode_lowercase(c.code_point)) return true;
        offset += c.byte_length;
    }
    return false;
}

struct EdgeWhitespace {
    std::size_t leading = 0;
    std::size_t trailing = 0;
    friend bool operator==(const EdgeWhitespace&, const EdgeWhitespace&) = default;
};

// Whitespace characters at each end; a text of whitespace only counts all of
// them at both ends.
EdgeWhitespace edge_whitespace(std::string_view text) {
    const std::size_t leading_bytes = text.size() - trim_unicode_start(text).size();
    const std::size_t trailing_bytes = text.size() - trim_unicode_end(text).size();
    return EdgeWhitespace{utf8_char_count(text.substr(0, leading_bytes)),
                          utf8_char_count(text.substr(text.size() - trailing_bytes))};
}

// The last character before trailing whitespace when it ends a sentence.
// (The text is valid UTF-8, so a complete encoding at the end is its last
// character.)
std::optional<char32_t> sentence_end(std::string_view text) {
    const std::string_view trimmed = trim_unicode_end(text);
    for (char32_t mark : END_PUNCTUATION) {
        std::string encoded;
        append_utf8(encoded, mark);
        if (trimmed.ends_with(encoded)) return mark;
    }
    return std::nullopt;
}

// Everything from the first "/" after the first "://"; none without either.
std::optional<std::string_view> url_path(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    const std::size_t slash = url.find('/', scheme_end + 3);
    if (slash == std::string_view::npos) return std::nullopt;
    return url.substr(slash);
}

bool url_kept(std::string_view url, std::string_view translation, const std::vector<std::string>& translation_urls) {
    if (translation.find(url) != std::string_view::npos) return true;
    const std::optional<std::string_view> path = url_path(url);
    if (!path) return false;
    return std::any_of(translation_urls.begin(), translation_urls.end(),
                       [&](const std::string& other) { return url_path(other) == path; });
}

// Whether two digit runs are the same number: equal as texts or as finite
// values ("007" and "7").
bool same_number(const std::string& x, const std::string& y) {
    if (x == y) return true;
    const std::optional<double> a = parse_grouped_number(x);
    const std::optional<double> b = parse_grouped_number(y);
    return a && b && std::isfinite(*a) && std::isfinite(*b) &&
           std::fabs(*a - *b) < std::numeric_limits<double>::epsilon();
}

// Takes one run equal to `number` out of `runs`; false when there is none.
bool take_number(std::vector<std::string>& runs, const std::string& number) {
    const auto it =
        std::find_if(runs.begin(), runs.end(), [&](const std::string& r) { return same_number(r, number); });
    if (it == runs.end()) return false;
    runs.erase(it);  // the list stays sorted
    return true;
}

// The free runs of `mine` that `theirs` does not match, as a multiset.
std::vector<std::string> unmatched_numbers(const std::vector<std::string>& mine, std::vector<std::string> theirs) {
    std::vector<std::string> unmatched;
    for (const std::string& number : mine) {
        if (!take_number(theirs, number)) unmatched.push_back(number);
    }
    return unmatched;
}

// The numbers of both sides as the comparison takes them:
// - the free runs of each side;
// - minus, in the translation, the count a single-count form wrote in place
//   of the placeholders it left out, but only as often as the translation
//   writes that count more often than the source ("1 Datei von 1 GB" for
//   "%(n)d file of 1 GB" drops one "1"; "Eine Datei von 1 GB" drops none);
// - plus each glued run of one side that is the same number as a free run of
//   the other side that would otherwise stay unmatched ("2FA" and "2段階認証",
//   "24h" and "24時間", "100 times" and "100krát"). Runs glued on both sides
//   stay out ("3rd" and "4th"), and a glued run never excuses a free number
//   of its own side.
// Sorted byte-wise, as extract_numbers gives them.
std::pair<std::vector<std::string>, std::vector<std::string>> compared_numbers(std::string_view source,
                                                                               std::string_view translation,
                                                                               const SpelledOut& spelled_out) {
    NumberRuns a = read_numbers(source);
    NumberRuns b = read_numbers(translation);
    if (spelled_out.times > 0) {
        auto copies = [&](const std::vector<std::string>& runs) {
            return static_cast<std::size_t>(std::count_if(
                runs.begin(), runs.end(), [&](const std::string& r) { return same_number(r, spelled_out.count); }));
        };
        const std::size_t in_source = copies(a.free);
        const std::size_t in_translation = copies(b.free);
        const std::size_t excess = in_translation > in_source ? in_translation - in_source : 0;
        for (std::size_t dropped = 0; dropped < std::min(excess, spelled_out.times); ++dropped) {
            take_number(b.free, spelled_out.count);
        }
    }
    const std::vector<std::string> source_alone = unmatched_numbers(a.free, b.free);
    const std::vector<std::string> translation_alone = unmatched_numbers(b.free, a.free);
    std::vector<std::string> x = a.free;
    std::vector<std::string> y = b.free;
    for (const std::string& number : translation_alone) {
        if (take_number(a.glued, number)) x.push_back(number);
    }
    for (const std::string& number : source_alone) {
        if (take_number(b.glued, number)) y.push_back(number);
    }
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return {std::move(x), std::move(y)};
}

bool numbers_differ(std::string_view source, std::string_view translation, const SpelledOut& spelled_out) {
    const auto [a, b] = compared_numbers(source, translation, spelled_out);
    if (a.size() != b.size()) return true;
    if (a == b) return false;

    auto values_of = [](const std::vector<std::string>& texts) -> std::optional<std::vector<double>> {
        std::vector<double> values;
        for (const std::string& text : texts) {
            std::optional<double> value = parse_grouped_number(text);
            if (!value) return std::nullopt;
            values.push_back(*value);
        }
        // Ascending; a NaN (not produced from digit runs) sorts last so the
        // order stays strict.
        std::sort(values.begin(), values.end(),
                  [](double x, double y) { return std::isnan(y) ? !std::isnan(x) : x < y; });
        return values;
    };
    const auto x = values_of(a);
    const auto y = values_of(b);
    if (!x || !y) return true;
    for (std::size_t i = 0; i < x->size(); ++i) {
        // Not below the tolerance, a NaN difference (inf - inf) included.
        if (!(std::fabs((*x)[i] - (*y)[i]) < std::numeric_limits<double>::epsilon())) return true;
    }
    return false;
}

void compare_texts(std::string_view source, std::string_view translation, const SpelledOut& spelled_out,
                   const ByteRange& range, std::vector<Diagnostic>& out) {
    const std::string_view s = source;
    const std::string_view t = translation;

    if (t == s && has_lowercase_letter(text_outside_placeholders(s))) {
        out.push_back(rules::code_diagnostic(range, "po/unchanged"));
    }

    const auto source_newlines = std::count(s.begin(), s.end(), '\n');
    const auto translation_newlines = std::count(t.begin(), t.end(), '\n');
    if (source_newlines != translation_newlines) {
        out.push_back(
            rules::formatted_code_diagnostic(range, "po/newline-count", source_newlines, translation_newlines));
    }

    if (edge_whitespace(s) != edge_whitespace(t)) out.push_back(rules::code_diagnostic(range, "po/whitespace-edges"));

    const std::optional<char32_t> source_end = sentence_end(s);
    if (source_end && sentence_end(t) != source_end) {
        out.push_back(rules::code_diagnostic(range, "po/end-punctuation"));
    }

    if (s.find("  ") == std::string_view::npos && t.find("  ") != std::string_view::npos) {
        out.push_back(rules::code_diagnostic(range, "po/double-space"));
    }

    if (has_repeated_word(t) && !has_repeated_word(s)) out.push_back(rules::code_diagnostic(range, "po/repeated-word"));

    if (escape_sequences(s) != escape_sequences(t)) out.push_back(rules::code_diagnostic(range, "po/escape-mismatch"));

    if (count_brackets(s) != count_brackets(t)) out.push_back(rules::code_diagnostic(range, "po/bracket-count"));

    const auto source_ampersands = std::count(s.begin(), s.end(), '&');
    const auto translation_ampersands = std::count(t.begin(), t.end(), '&');
    if (source_ampersands == 1 && translation_ampersands != 1) {
        out.push_back(rules::formatted_code_diagnostic(range, "po/accelerator-mismatch", translation_ampersands));
    }

    if (collect_tags(s) != collect_tags(t)) out.push_back(rules::code_diagnostic(range, "po/xml-tag-mismatch"));

    const std::vector<std::string> source_urls = extract_urls(s);
    if (!source_urls.empty()) {
        const std::vector<std::string> translation_urls = extract_urls(t);
        for (const std::string& url : source_urls) {
            if (!url_kept(url, t, translation_urls)) {
                out.push_back(rules::formatted_code_diagnostic(range, "po/url-changed", url));
            }
        }
    }

    if (numbers_differ(s, t, spelled_out)) out.push_back(rules::code_diagnostic(range, "po/number-mismatch"));
}

// Whether a decimal literal that the parser found out of range is too large
// (rather than too small): its first significant digit lies at or above the
// units position once the exponent is applied.
bool literal_overflows(std::string_view literal) {
    std::size_t i = 0;
    long long position = 0;  // decimal position of the first significant digit, units = 1
    bool significant = false;
    for (; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) {
        if (significant || literal[i] != '0') {
            significant = true;
            ++position;
        }
    }
    if (i < literal.size() && literal[i] == '.') {
        for (++i; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) {
            if (significant) continue;
            if (literal[i] == '0') {
                --position;
            } else {
                significant = true;
            }
        }
    }
    long long exponent = 0;
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) negative = literal[i++] == '-';
        for (; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) {
            exponent = std::min<long long>(exponent * 10 + (literal[i] - '0'), 1'000'000'000LL);
        }
        if (negative) exponent = -exponent;
    }
    return position + exponent > 0;
}

}  // namespace

std::string_view placeholder_style_label(PlaceholderStyle style) {
    return style == PlaceholderStyle::Printf ? "printf" : "brace";
}

std::optional<double> parse_grouped_number(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char ch : text) {
        if (ch != ',') cleaned.push_back(ch);
    }
    std::string_view literal = cleaned;
    bool negative = false;
    if (!literal.empty() && (literal.front() == '+' || literal.front() == '-')) {
        negative = literal.front() == '-';
        literal.remove_prefix(1);
    }
    if (literal.empty() || literal.front() == '+' || literal.front() == '-') return std::nullopt;

    double value = 0.0;
    const char* end = literal.data() + literal.size();
    const auto [stop, error] = std::from_chars(literal.data(), end, value, std::chars_format::general);
    if (stop != end) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // The parser leaves the value unspecified here: decide it ourselves.
        value = literal_overflows(literal) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::vector<Diagnostic> check_translation(const CatalogEntry& entry, const PluralSources& sources) {
    std::vector<Diagnostic> out;
    const ByteRange range = entry_line_range(entry.line);
    const CheckedText msgid(entry.msgid);
    std::optional<CheckedText> plural;
    if (entry.msgid_plural) plural.emplace(*entry.msgid_plural);
    std::optional<std::string_view> plural_view;
    if (plural) plural_view = plural->view();
    const std::array<SourcePlaceholders, 2> source_placeholders_by_style = {
        source_placeholders(PlaceholderStyle::Printf, msgid.view(), plural_view),
        source_placeholders(PlaceholderStyle::Brace, msgid.view(), plural_view),
    };

    std::optional<std::size_t> first_translated;
    SpelledOut spelled_out;
    for (std::size_t i = 0; i < entry.msgstr.size(); ++i) {
        if (entry.msgstr[i].empty()) continue;
        const CheckedText form(entry.msgstr[i]);
        const std::optional<std::uint64_t> single_count = sources.single_count(entry, i);
        const std::size_t left_out = check_placeholders(source_placeholders_by_style, sources.takes_plural(entry, i),
                                                        form.view(), single_count.has_value(), range, out);
        if (!first_translated) {
            first_translated = i;
            if (single_count) spelled_out = SpelledOut{std::to_string(*single_count), left_out};
        }
    }
    if (first_translated) {
        // The first translated form is compared with the English text that
        // serves its counts: the msgid for the form of n = 1 alone (German
        // and French form 0), msgid_plural for every other form (Japanese,
        // Russian and Arabic form 0, German form 1 standing in for an empty
        // form 0), so its numbers, brackets, tags and URLs are those of that
        // text.
        const bool with_plural = sources.compared_with_plural(entry, *first_translated);
        const CheckedText translation(entry.msgstr[*first_translated]);
        compare_texts(with_plural ? plural->view() : msgid.view(), translation.view(), spelled_out, range, out);
    }
    return out;
}

}  // namespace vorlane
