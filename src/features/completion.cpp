/*
 * Answers a completion request inside the msgid literal of a gettext call. complete_at finds the
 * call under the cursor, takes the text between the literal's opening quote and the cursor as the
 * typed text, and lowers it. completion_candidates then keeps every key of the index whose lowered
 * msgid contains that text. Keys that a raw literal or an f-string field cannot hold are dropped,
 * and the rest are ranked by ranks_before. The list is cut to kCompletionShortLimit when fewer
 * than kCompletionTableMinTyped bytes are typed. proposal_for turns each survivor into a proposal
 * whose sort text is its rank and whose new text is the msgid written for the literal's style.
 */
#include "features/completion.h"

#include <fmt/format.h>

#include <algorithm>

#include "extract/fstring_fields.h"
#include "features/call_at_cursor.h"
#include "features/rename/call_literal.h"
#include "features/rename/field_literal.h"
#include "features/translation_rows.h"
#include "util/lines.h"
#include "util/unicode.h"

namespace vorlane {

namespace {

// One matching key with the facts ranks_before needs. The key points into index.by_key, so a
// candidate is only usable while the index is unchanged.
struct Candidate {
    const CatalogKey* key;
    bool context_match;
    bool starts_with_typed;
    std::size_t order;  // place in the index's iteration order
};

// Bytes below 0x80 only; this gates the cheap path of lower_into.
bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Full Unicode lower case; ASCII text (most msgids) needs no case tables.
void lower_into(std::string_view text, std::string& out) {
    // ASCII text maps only A to Z byte by byte, so "Save File" becomes "save file" at the same
    // length. Other text goes through full case mapping, which may change its length. Typed text
    // and msgids are both lowered here, so they always compare under the same mapping.
    if (is_ascii(text)) {
        out.assign(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    } else {
        out = to_lower_full(text);
    }
}

std::vector<Candidate> completion_candidates(const CatalogIndex& index, const std::string& typed_lower,
                                             const std::optional<std::string>& call_context) {
    std::vector<Candidate> candidates;
    // Reused for every key so the lowered msgid does not allocate anew each time.
    std::string lowered;
    std::size_t order = 0;
    for (const auto& [key, entries] : index.by_key) {
        // The place is taken before the filter, so skipped keys still advance it; only the
        // relative order matters, so the gaps are harmless.
        const std::size_t place = order++;
        bool starts = true;
        // With nothing typed, every key matches and counts as starting with the typed text.
        if (!typed_lower.empty()) {
            lower_into(key.msgid, lowered);
            const std::size_t at = lowered.find(typed_lower);
            if (at == std::string::npos) continue;
            // For example, typed "fil" is found at 0 in "file", which counts as a prefix match. In
            // "open file" it is found at 5, a plain match that ranks after prefix matches.
            starts = at == 0;
        }
        // A call without a context matches no key, not even keys without msgctxt; a call with one
        // matches only an equal msgctxt.
        const bool context_match = call_context && key.msgctxt == call_context;
        candidates.push_back(Candidate{&key, context_match, starts, place});
    }
    return candidates;
}

// Context match first, then msgids that start with the typed text, then the
// msgid as bytes; the index's order settles the rest, as a stable sort would.
bool ranks_before(const Candidate& a, const Candidate& b) {
    // The side whose flag is true goes first.
    if (a.context_match != b.context_match) return a.context_match;
    if (a.starts_with_typed != b.starts_with_typed) return a.starts_with_typed;
    if (int c = a.key->msgid.compare(b.key->msgid); c != 0) return c < 0;
    // The index order breaks every remaining tie, so ranks_before is a strict total order and
    // partial_sort and sort agree on the result.
    return a.order < b.order;
}

// `position` is the rank after sorting; "{:04}" turns 7 into "0007", so the client's text sort
// keeps the server's order for up to 9999 proposals. The detail shows the first row of
// rows_by_locale_and_domain, or "(untranslated)" when it has no non-empty form.
CompletionProposal proposal_for(const Candidate& candidate, std::size_t position, const CatalogIndex& index,
                                bool with_documentation) {
    CompletionProposal proposal;
    proposal.key = candidate.key;
    proposal.sort_text = fmt::format("{:04}", position);
    const std::vector<const CatalogEntry*> rows = rows_by_locale_and_domain(index.get(*candidate.key));
    if (!rows.empty()) {
        const CatalogEntry& first = *rows.front();
        const auto text = first_nonempty_form(first);
        proposal.detail =
            text ? fmt::format("[{}] {}", first.locale, *text) : fmt::format("[{}] (untranslated)", first.locale);
    }
    // A single row is already shown by the detail, and short typed text asks for no tables.
    if (with_documentation && rows.size() >= 2) {
        constexpr std::string_view kHeader = "| Locale | Translation |\n|--------|-------------|\n";
        constexpr std::string_view kUntranslated = "_(untranslated)_";
        std::size_t size = kHeader.size();
        for (const CatalogEntry* row : rows) {
            // The 8 covers the row's fixed bytes: "| " (2), " | " (3) and " |\n" (3).
            size += row->locale.size() + first_nonempty_form(*row).value_or(kUntranslated).size() + 8;
        }
        std::string table;
        table.reserve(size);
        table += kHeader;
        for (const CatalogEntry* row : rows) {
            table += "| ";
            table += row->locale;
            table += " | ";
            table += first_nonempty_form(*row).value_or(kUntranslated);
            table += " |\n";
        }
        proposal.documentation = std::move(table);
    }
    return proposal;
}

bool is_prefix_letter(char c) { return c == 'b' || c == 'r' || c == 'u' || c == 'B' || c == 'R' || c == 'U'; }

// A UTF-8 continuation byte has the form 10xxxxxx.
bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The byte offset in `text` of a byte position; a column past the line's
// content is its end, a column inside a character moves back to its start.
std::size_t offset_of(const std::vector<std::string_view>& lines, std::string_view text, const BytePosition& at) {
    const std::size_t line = std::min<std::size_t>(at.line, lines.size() - 1);
    const std::string_view content = lines[line];
    std::size_t column = std::min<std::size_t>(at.byte_column, content.size());
    while (column > 0 && column < content.size() && is_continuation(content[column])) --column;
    // The offset comes from pointer difference, so `lines` must be views into `text`.
    return static_cast<std::size_t>(content.data() - text.data()) + column;
}

}  // namespace

// For example, `rb"""abc` has two prefix letters and a triple quote, giving 5; `u"x` gives 2.
// `abc"` gives none, because 'a' is not a prefix letter and the rest starts with 'a', not a quote.
std::optional<std::size_t> literal_content_offset(std::string_view literal_start) {
    std::size_t at = 0;
    while (at < literal_start.size() && is_prefix_letter(literal_start[at])) ++at;
    const std::string_view rest = literal_start.substr(at);
    if (rest.empty()) return std::nullopt;
    // Triple quotes are tested before single ones, so `"""` is never read as an empty literal
    // followed by a quote.
    if (rest.size() >= 3 && (rest.substr(0, 3) == "\"\"\"" || rest.substr(0, 3) == "'''")) return at + 3;
    if (rest.front() == '"' || rest.front() == '\'') return at + 1;
    return std::nullopt;
}

CompletionAnswer complete_at(std::string_view text, SourceKind kind, const std::vector<ExtractedCall>& calls,
                             const BytePosition& cursor, const CatalogIndex& index) {
    CompletionAnswer answer;
    const ExtractedCall* call = call_at_cursor(calls, cursor);
    if (call == nullptr) return answer;

    const std::vector<std::string_view> lines = split_lines(text);
    const std::size_t start = offset_of(lines, text, call->msgid_range->start);
    const std::size_t end = offset_of(lines, text, cursor);
    // A cursor at or before the literal's start has nothing to complete.
    if (end <= start) return answer;
    const std::string_view before_cursor = text.substr(start, end - start);
    const std::optional<std::size_t> content = literal_content_offset(before_cursor);
    if (!content) return answer;
    // For `_("Sav` with the cursor after v, before_cursor is `"Sav`, the content starts at 1, and
    // the typed text is "Sav".
    const std::string_view typed = before_cursor.substr(*content);
    // Past a closing quote (a later part of a concatenation, or after the
    // literal) or on a later line the edit would delete quotes or span lines.
    if (typed.find_first_of("\"'\r\n") != std::string_view::npos) return answer;

    const std::size_t cursor_line = std::min<std::size_t>(cursor.line, lines.size() - 1);
    // The column comes from `end`, the snapped offset, not from the raw cursor. On the line `x =
    // _("Sav` with the cursor at 10 and 3 typed bytes, the replacement starts at column 7, the S.
    // It stays on the cursor's line because the typed text holds no line break.
    const std::size_t cursor_column = end - static_cast<std::size_t>(lines[cursor_line].data() - text.data());
    answer.replace_start =
        BytePosition{static_cast<std::uint32_t>(cursor_line), static_cast<std::uint32_t>(cursor_column - typed.size())};

    std::string typed_lower;
    lower_into(typed, typed_lower);
    std::vector<Candidate> candidates = completion_candidates(index, typed_lower, call->msgctxt);
    // The prefix and opening quote decide how a msgid is written. Only a raw
    // literal, or one inside an f-string's replacement field, refuses some;
    // they go before the cut, so the answer still fills up.
    const std::string_view literal_style = before_cursor.substr(0, *content);
    std::vector<StringQuotes> fstrings;
    if (kind == SourceKind::Python) {
        // One range is passed in, so the first list returned belongs to the msgid. Other languages
        // keep `fstrings` empty and use literal writing.
        fstrings = std::move(fstrings_around(text, std::span<const ByteRange>(&*call->msgid_range, 1)).front());
    }
    // The replaced text lies between the opening quote and the cursor.
    const FieldPlace place{fstrings, text.substr(0, start + *content), text.substr(end)};
    // Yields none when the msgid cannot be written in this literal style.
    const auto content_of = [&](const std::string& msgid) {
        return fstrings.empty() ? write_literal_content(literal_style, msgid, kind)
                                : write_field_content(literal_style, msgid, place);
    };
    // `literal_style` holds only prefix letters and quotes, so an r or R in it marks a raw
    // literal.
    if (!fstrings.empty() || literal_style.find_first_of("rR") != std::string_view::npos) {
        std::erase_if(candidates, [&](const Candidate& candidate) { return !content_of(candidate.key->msgid); });
    }

    // The count is in bytes of the lowered text. Typing "a" with 300 matches keeps the best 100
    // without tables; typing "ab" sorts all matches and adds tables.
    const bool short_typed = typed_lower.size() < kCompletionTableMinTyped;
    if (short_typed && candidates.size() > kCompletionShortLimit) {
        std::partial_sort(candidates.begin(), candidates.begin() + kCompletionShortLimit, candidates.end(),
                          ranks_before);
        candidates.resize(kCompletionShortLimit);
    } else {
        std::sort(candidates.begin(), candidates.end(), ranks_before);
    }
    answer.proposals.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        CompletionProposal proposal = proposal_for(candidates[i], i, index, !short_typed);
        proposal.new_text = *content_of(proposal.key->msgid);
        answer.proposals.push_back(std::move(proposal));
    }
    return answer;
}

}  // namespace vorlane
