/*
 * Edits PO text as plain lines. apply_text_edits turns line and byte-column positions into offsets
 * of the unchanged text, rejects bad or overlapping edits, then splices front to back;
 * scan_po_blocks walks LF-split lines to find each entry's line span. The remaining functions are
 * small string helpers for escaping, reading nplurals, dropping the fuzzy flag and building
 * msgstr[i] lines. No state is shared between calls.
 */
#include "util/po_edit.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "util/lines.h"
#include "util/unicode.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool is_continuation(std::string_view line) { return !line.empty() && line.front() == '"'; }

struct EditSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::size_t index = 0;  // position in the given list
};

}  // namespace

Result<std::string> apply_text_edits(std::string_view text, const std::vector<ByteTextEdit>& edits) {
    using R = Result<std::string>;
    if (edits.empty()) return R::ok(std::string(text));

    // line_starts[k] is the offset where line k begins: "ab\ncd" gives {0, 3}.
    std::vector<std::uint64_t> line_starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') line_starts.push_back(i + 1);
    }
    const std::uint64_t length = text.size();

    // Byte offset of a position, or none when it falls inside a character.
    auto offset_of = [&](const BytePosition& position) -> std::optional<std::uint64_t> {
        std::uint64_t line = position.line;
        // A line past the last one starts and ends at the end of the text.
        std::uint64_t start = line < line_starts.size() ? line_starts[line] : length;
        std::uint64_t end = line + 1 < line_starts.size() ? line_starts[line + 1] : length;
        // The LF is excluded so a too-large column lands before it; a CR stays inside the line.
        if (end > start && text[end - 1] == '\n') --end;
        // For line "ab\n" a column of kEndOfLine clamps to start+2.
        std::uint64_t offset = start + std::min<std::uint64_t>(position.byte_column, end - start);
        std::uint64_t at = start;
        while (at < offset) at += decode_utf8_at(text, at).byte_length;
        if (at != offset) return std::nullopt;
        return offset;
    };

    std::vector<EditSpan> spans;
    spans.reserve(edits.size());
    for (std::size_t i = 0; i < edits.size(); ++i) {
        auto start = offset_of(edits[i].range.start);
        auto end = offset_of(edits[i].range.end);
        // Validation finishes before any text is built, so an error leaves nothing applied.
        if (!start || !end) return R::err(fmt::format("edit {} falls inside a UTF-8 character", i));
        if (*end < *start) return R::err(fmt::format("edit {} ends before it starts", i));
        spans.push_back({*start, *end, i});
    }

    // Ascending by start, equal starts in their given order.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const EditSpan& a, const EditSpan& b) { return a.start < b.start; });
    // Edits sharing a start are applied in their given order at one point: only
    // the first-given may replace text, or a later one would eat its new text.
    std::uint64_t group_start = spans[0].start;
    // Only the first-given edit of a group may have width, so its end bounds the group.
    std::uint64_t group_end = spans[0].end;
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const EditSpan& current = spans[i];
        bool overlaps = false;
        if (current.start == group_start) {
            // Later edits at the same start must be pure insertions.
            overlaps = current.end != current.start;
        } else {
            // Touching is allowed: a start equal to the previous group's end does not overlap.
            overlaps = current.start < group_end;
            group_start = current.start;
            group_end = current.end;
        }
        if (overlaps) return R::err(fmt::format("edits {} and {} overlap", spans[i - 1].index, current.index));
    }

    std::string out;
    std::uint64_t grown = 0;
    // Removed text only shrinks the result, so text plus all new text is an upper bound.
    for (const ByteTextEdit& edit : edits) grown += edit.new_text.size();
    out.reserve(static_cast<std::size_t>(length + grown));
    // Building front to back gives the same result as replacing from the end
    // backwards; within one start, later-given edits are applied later and so
    // land in front of earlier ones.
    std::uint64_t copied = 0;
    std::size_t i = 0;
    while (i < spans.size()) {
        std::size_t group_begin = i;
        while (i < spans.size() && spans[i].start == spans[group_begin].start) ++i;
        std::uint64_t start = spans[group_begin].start;
        out.append(text.substr(copied, start - copied));
        // Walking the group backwards puts later-given text first: inserting "A" then "B" at one
        // point yields "BA".
        for (std::size_t j = i; j-- > group_begin;) out.append(edits[spans[j].index].new_text);
        // Only the first-given edit can have width, so its end is where copying resumes.
        copied = spans[group_begin].end;
    }
    out.append(text.substr(copied));
    return R::ok(std::move(out));
}

std::vector<PoBlock> scan_po_blocks(std::string_view text) {
    // Lines are split at LF; a CR stays at the end of its line.
    std::vector<std::string_view> lines = split_lines_lf(text);
    const std::size_t n = lines.size();
    std::vector<PoBlock> blocks;
    auto u32 = [](std::size_t v) { return static_cast<std::uint32_t>(v); };

    std::size_t i = 0;
    while (i < n) {
        // Only a column-0 "msgid \"" opens a block; "msgid_plural" does not match.
        if (!starts_with(lines[i], "msgid \"")) {
            ++i;
            continue;
        }
        PoBlock block;
        block.msgid_line = u32(i);

        // A msgctxt part directly above the msgid belongs to the entry; the
        // flags search starts above it.
        std::size_t top = i;
        std::size_t ctxt = i;
        while (ctxt > 0 && is_continuation(lines[ctxt - 1])) --ctxt;
        if (ctxt > 0 && starts_with(lines[ctxt - 1], "msgctxt \"")) {
            block.msgctxt_line = u32(ctxt - 1);
            top = ctxt - 1;
        }
        // Walks up through comment lines; a blank or non-comment line ends the search, and the
        // nearest "#," wins.
        for (std::size_t k = top; k > 0;) {
            --k;
            std::string_view line = lines[k];
            if (trim_unicode(line).empty()) break;
            if (starts_with(line, "#,")) {
                block.flags_line = u32(k);
                break;
            }
            if (k == 0 || line.front() != '#') break;
        }

        std::size_t j = i + 1;
        while (j < n && is_continuation(lines[j])) ++j;
        if (j < n && starts_with(lines[j], "msgid_plural \"")) {
            block.has_plural = true;
            block.plural_line = u32(j);
            ++j;
            while (j < n && is_continuation(lines[j])) ++j;
        }
        // A msgid whose lines run to the end of the text yields no block.
        if (j >= n) break;
        // Without a msgstr run the entry is skipped and scanning resumes at line j.
        if (lines[j].size() < 6 || !starts_with(lines[j], "msgstr")) {
            i = j;
            continue;
        }
        block.msgstr_first_line = u32(j);
        bool at_end = false;
        for (;;) {
            // Counts keyword lines: msgstr[0] and msgstr[1] give 2.
            ++block.msgstr_count;
            ++j;
            while (j < n && is_continuation(lines[j])) ++j;
            block.msgstr_last_line = u32(j - 1);
            if (j >= n) {
                at_end = true;
                break;
            }
            // The run continues while the next line begins with another msgstr keyword.
            if (!(lines[j].size() > 5 && starts_with(lines[j], "msgstr"))) break;
        }
        block.first_line = block.flags_line.value_or(block.msgctxt_line.value_or(block.msgid_line));
        blocks.push_back(block);
        if (at_end) break;
        i = j;
    }
    return blocks;
}

std::string escape_po_string(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default: out.push_back(c); break;
        }
    }
    return out;
}

std::optional<std::uint32_t> parse_nplurals(std::string_view header) {
    constexpr std::string_view kKey = "Plural-Forms:";
    constexpr std::string_view kItem = "nplurals=";
    std::size_t pos = 0;
    // Using <= lets a last segment without LF, or an empty header, still be read; pos = size+1
    // ends the loop.
    while (pos <= header.size()) {
        std::size_t nl = header.find('\n', pos);
        std::string_view segment =
            trim_unicode(header.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
        pos = nl == std::string_view::npos ? header.size() + 1 : nl + 1;
        if (!starts_with(segment, kKey)) continue;
        std::string_view rest = segment.substr(kKey.size());
        for (;;) {
            // The first ';'-separated item starting with "nplurals=" decides; a bad value there is
            // not skipped over.
            std::size_t semi = rest.find(';');
            std::string_view item = trim_unicode(rest.substr(0, semi));
            if (starts_with(item, kItem)) {
                std::string_view value = trim_unicode(item.substr(kItem.size()));
                if (!value.empty() && value.front() == '+') value.remove_prefix(1);
                if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) {
                    return std::nullopt;
                }
                std::uint64_t number = 0;
                for (char c : value) {
                    number = number * 10 + static_cast<std::uint64_t>(c - '0');
                    // Checked per digit, so the 64-bit value never overflows: "4294967296" gives
                    // none.
                    if (number > 0xFFFFFFFFull) return std::nullopt;
                }
                // "nplurals=2; plural=(n != 1);" gives 2.
                return static_cast<std::uint32_t>(number);
            }
            if (semi == std::string_view::npos) break;
            rest.remove_prefix(semi + 1);
        }
    }
    return std::nullopt;
}

std::vector<std::string> flags_without_fuzzy(std::string_view flags_text) {
    std::vector<std::string> flags;
    for (;;) {
        // "fuzzy, c-format" gives {"c-format"}; an empty text gives one empty item.
        std::size_t comma = flags_text.find(',');
        std::string_view item = trim_unicode(flags_text.substr(0, comma));
        if (item != "fuzzy") flags.emplace_back(item);
        if (comma == std::string_view::npos) break;
        flags_text.remove_prefix(comma + 1);
    }
    return flags;
}

std::vector<std::string> plural_msgstr_lines(const std::vector<std::string>& forms) {
    std::vector<std::string> lines;
    lines.reserve(forms.size());
    for (std::size_t index = 0; index < forms.size(); ++index) {
        // forms {"a", "b"} give msgstr[0] "a" and msgstr[1] "b".
        lines.push_back(fmt::format("msgstr[{}] \"{}\"", index, forms[index]));
    }
    return lines;
}

}  // namespace vorlane
