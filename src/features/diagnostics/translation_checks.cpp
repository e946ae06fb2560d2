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

// Reports the form's missing and extra placeholders; a form that serves a
// single count may leave the source's placeholders out (it may spell the
// count out), but never adds one. Returns how many it left out.
std::size_t check_placeholders(std::string_view source, std::string_view form, bool may_leave_out,
                               const ByteRange& range, std::vector<Diagnostic>& out) {
    std::size_t left_out = 0;
    for (PlaceholderStyle style : {PlaceholderStyle::Printf, PlaceholderStyle::Brace}) {
        const std::vector<std::string> expected = placeholders_of(style, source);
        const std::vector<std::string> found = placeholders_of(style, form);
        if (expected.empty() && found.empty()) continue;
        const std::vector<std::string> missing = unmatched_placeholders(expected, found);
        const std::vector<std::string> extra = unmatched_placeholders(found, expected);
        const std::string_view label = placeholder_style_label(style);
        left_out += missing.size();
        if (!missing.empty() && !may_leave_out) {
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

bool numbers_differ(std::string_view source, std::string_view translation, const SpelledOut& spelled_out) {
    const std::vector<std::string> a = extract_numbers(source);
    std::vector<std::string> b = extract_numbers(translation);
    for (std::size_t dropped = 0; dropped < spelled_out.times; ++dropped) {
        const auto it = std::find(b.begin(), b.end(), spelled_out.count);
        if (it == b.end()) break;
        b.erase(it);  // the list stays sorted
    }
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

    std::optional<std::size_t> first_translated;
    SpelledOut spelled_out;
    for (std::size_t i = 0; i < entry.msgstr.size(); ++i) {
        if (entry.msgstr[i].empty()) continue;
        const CheckedText form(entry.msgstr[i]);
        const std::string_view source = sources.takes_plural(entry, i) ? plural->view() : msgid.view();
        const std::optional<std::uint64_t> single_count = sources.single_count(entry, i);
        const std::size_t left_out = check_placeholders(source, form.view(), single_count.has_value(), range, out);
        if (!first_translated) {
            first_translated = i;
            if (single_count) spelled_out = SpelledOut{std::to_string(*single_count), left_out};
        }
    }
    if (first_translated) {
        // Form 0 of a language whose form 0 also serves plural counts
        // translates msgid_plural, so its numbers, brackets, tags and URLs
        // are those of the plural text. A later form stands in for an empty
        // form 0 and is compared with the msgid.
        const bool form_zero_plural = *first_translated == 0 && sources.takes_plural(entry, 0);
        const CheckedText translation(entry.msgstr[*first_translated]);
        compare_texts(form_zero_plural ? plural->view() : msgid.view(), translation.view(), spelled_out, range, out);
    }
    return out;
}

}  // namespace vorlane
