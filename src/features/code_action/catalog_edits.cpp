/*
 * Builds byte-range text edits for one catalog block from its scanned line numbers and the text's
 * split lines. Header plural data is read first, through catalog_plurals or catalog_nplurals, and
 * handed to copy_msgid_edit; the fuzzy and plural-form builders read only the block and the lines.
 * Replacements end at a line's content length, so that line's existing break stays in place, and
 * inserted lines reuse break_of. Template helpers let each header lookup accept both pointer and
 * value entry vectors.
 */
#include "features/code_action/catalog_edits.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "catalog/catalog_header.h"
#include "util/unicode.h"

namespace vorlane {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

ByteTextEdit make_edit(std::uint32_t start_line, std::uint32_t start_char, std::uint32_t end_line,
                       std::uint32_t end_char, std::string text) {
    return ByteTextEdit{ByteRange{BytePosition{start_line, start_char}, BytePosition{end_line, end_char}},
                        std::move(text)};
}

std::optional<std::uint32_t> nplurals_of_header(const std::string& header_text) {
    auto count = parse_nplurals(header_text);
    // The count is dropped to none rather than clamped, so callers fall back on the block's own
    // number of forms.
    if (count && *count > kMaxPluralForms) return std::nullopt;
    return count;
}

template <typename Entries>
std::optional<std::uint32_t> find_nplurals(const Entries& entries) {
    const CatalogEntry* header = catalog_header(entries);
    // Without a header entry, every plural question answers none.
    if (header == nullptr) return std::nullopt;
    return nplurals_of_header(catalog_header_text(*header));
}

template <typename Entries>
CatalogPlurals find_plurals(const Entries& entries) {
    const CatalogEntry* header = catalog_header(entries);
    if (header == nullptr) return CatalogPlurals{};
    const std::string text = catalog_header_text(*header);
    // Both the count and the form sources come from one read of the same header text.
    return CatalogPlurals{nplurals_of_header(text), PluralSources::from_header(text)};
}

// The text after "#," of a flags line; none when the line is no "#," line.
std::optional<std::string_view> flags_text(std::string_view line) {
    if (line.size() < 2 || !starts_with(line, "#,")) return std::nullopt;
    // The remainder keeps its leading blank: "#, fuzzy, c-format" gives " fuzzy, c-format", which
    // callers trim.
    return line.substr(2);
}

}  // namespace

std::optional<std::uint32_t> catalog_nplurals(const std::vector<const CatalogEntry*>& entries) {
    return find_nplurals(entries);
}

std::optional<std::uint32_t> catalog_nplurals(const std::vector<CatalogEntry>& entries) {
    return find_nplurals(entries);
}

CatalogPlurals catalog_plurals(const std::vector<const CatalogEntry*>& entries) { return find_plurals(entries); }

CatalogPlurals catalog_plurals(const std::vector<CatalogEntry>& entries) { return find_plurals(entries); }

ByteTextEdit copy_msgid_edit(const PoBlock& block, const CatalogEntry& entry, const CatalogLines& lines,
                             const CatalogPlurals& plurals) {
    const std::uint32_t last = block.msgstr_last_line;
    std::string text;
    if (!entry.msgid_plural) {
        // The replaced range spans every msgstr line including continuations, so a multi-line
        // msgstr collapses into this one line.
        text = fmt::format("msgstr \"{}\"", escape_po_string(entry.msgid));
    } else {
        // A count beyond the limit is as good as unknown; the block's own
        // number of forms is bounded by the text.
        const std::optional<std::uint32_t> nplurals = plurals.nplurals;
        // Example: a header count of 3 gives 3 forms even when the block has 2; with no usable
        // count and a 2-form block, it gives 2.
        std::uint64_t count = nplurals && *nplurals <= kMaxPluralForms ? *nplurals : block.msgstr_count;
        // A zero from either source would write no msgstr line at all, so one form is the floor.
        if (count == 0) count = 1;
        // Each form gets the English text that serves its counts, the text
        // whose placeholders the checks ask of it.
        const std::string msgid = escape_po_string(entry.msgid);
        const std::string plural = escape_po_string(*entry.msgid_plural);
        std::vector<std::string> forms;
        forms.reserve(count);
        for (std::size_t index = 0; index < count; ++index) {
            // takes_plural decides, index by index, whether a form gets the escaped plural or the
            // escaped msgid.
            forms.push_back(plurals.sources.takes_plural(entry, index) ? plural : msgid);
        }
        // The lines are joined with the last msgstr line's break so a CRLF block stays CRLF. No
        // break follows the final line, because the replaced range stops before the existing one.
        text = fmt::format("{}", fmt::join(plural_msgstr_lines(forms), lines.break_of(last)));
    }
    // The edit runs from column 0 of the first msgstr line to the end of the last line's content,
    // keeping the break after it.
    return make_edit(block.msgstr_first_line, 0, last, lines.length(last), std::move(text));
}

std::optional<ByteTextEdit> remove_fuzzy_edit(const PoBlock& block, const CatalogLines& lines) {
    if (!block.flags_line || *block.flags_line >= lines.size()) return std::nullopt;
    const std::uint32_t line = *block.flags_line;
    auto rest = flags_text(lines.line(line));
    if (!rest) return std::nullopt;
    const std::vector<std::string> kept = flags_without_fuzzy(trim_unicode(*rest));
    // Counting the items the other way round tells whether one was "fuzzy".
    std::size_t items = 1;
    for (char c : trim_unicode(*rest)) items += c == ',' ? 1 : 0;
    // Example: " fuzzy, c-format" counts 2 items; if flags_without_fuzzy keeps 1, one was fuzzy.
    // Equal counts mean nothing was dropped, so there is no edit.
    if (kept.size() == items) return std::nullopt;
    // With nothing left, the edit runs to column 0 of the next line, taking the line's break with
    // it.
    if (kept.empty()) return make_edit(line, 0, line + 1, 0, "");
    return make_edit(line, 0, line, lines.length(line), fmt::format("#, {}", fmt::join(kept, ", ")));
}

ByteTextEdit mark_fuzzy_edit(const PoBlock& block, const CatalogLines& lines) {
    if (block.flags_line) {
        const std::uint32_t line = *block.flags_line;
        std::string_view rest = trim_unicode(flags_text(lines.line(line)).value_or(std::string_view()));
        // Because rest is trimmed, "#,   c-format" becomes "#, fuzzy, c-format", and a bare "#,"
        // becomes "#, fuzzy".
        std::string text = rest.empty() ? std::string("#, fuzzy") : fmt::format("#, fuzzy, {}", rest);
        return make_edit(line, 0, line, lines.length(line), std::move(text));
    }
    const std::uint32_t line = block.flags_insert_line();
    // A zero-width insert at column 0; the new line carries that line's break, so it stays
    // separate from the line it pushes down.
    return make_edit(line, 0, line, 0, fmt::format("#, fuzzy{}", lines.break_of(line)));
}

std::optional<PluralFormsEdit> missing_plural_forms_edit(const PoBlock& block, const CatalogLines& lines,
                                                         std::uint32_t nplurals) {
    // A zero count also yields none here, since any msgstr_count is at least 0.
    if (!block.has_plural || nplurals > kMaxPluralForms || block.msgstr_count >= nplurals) return std::nullopt;
    const std::uint32_t last = block.msgstr_last_line;
    const std::string_view line_break = lines.break_of(last);
    std::string text;
    for (std::uint64_t index = block.msgstr_count; index < nplurals; ++index) {
        // Each form is preceded, not followed, by the break because the insertion point is the end
        // of the last line's content, before its own break. Example: 2 forms and nplurals 3 append
        // the break then msgstr[2] "".
        text += fmt::format("{}msgstr[{}] \"\"", line_break, index);
    }
    const std::uint32_t end = lines.length(last);
    return PluralFormsEdit{make_edit(last, end, last, end, std::move(text)),
                           static_cast<std::uint32_t>(nplurals - block.msgstr_count)};
}

std::vector<ByteTextEdit> bulk_copy_msgid_edits(const std::vector<std::pair<PoBlock, const CatalogEntry*>>& pairs,
                                                const CatalogLines& lines, const CatalogPlurals& plurals) {
    std::vector<ByteTextEdit> edits;
    edits.reserve(pairs.size());
    for (const auto& [block, entry] : pairs) {
        // Pairs with a null entry are skipped, so the result can be shorter than the input;
        // distinct blocks keep the replaced ranges from overlapping.
        if (entry != nullptr) edits.push_back(copy_msgid_edit(block, *entry, lines, plurals));
    }
    return edits;
}

}  // namespace vorlane
