#include "features/code_action/catalog_fixes.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "catalog/loader.h"
#include "util/lines.h"
#include "util/unicode.h"

namespace vorlane {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A continuation line holds only a quoted string, possibly indented.
bool is_any_continuation(std::string_view line) {
    std::string_view trimmed = trim_ascii(line);
    return !trimmed.empty() && trimmed.front() == '"';
}

// The quoted string of a keyword line ("msgid \"...\"", "msgstr[1] \"...\"").
std::optional<std::string> keyword_string(std::string_view line) {
    const std::size_t quote = line.find('"');
    if (quote == std::string_view::npos) return std::nullopt;
    std::string_view quoted = trim_ascii(line.substr(quote));
    if (quoted.size() < 2 || quoted.back() != '"') return std::nullopt;
    return unescape_po_string(quoted);
}

std::optional<std::string> continuation_string(std::string_view line) {
    std::string_view quoted = trim_ascii(line);
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
    return unescape_po_string(quoted);
}

// Reads the string that starts on `line` and its continuation lines up to
// (excluding) `end`. None when any of those lines is not a string.
std::optional<std::string> read_string(const PoLines& lines, std::uint32_t line, std::uint32_t end) {
    if (line >= lines.lines.size() || end > lines.lines.size()) return std::nullopt;
    std::optional<std::string> value = keyword_string(lines.lines[line]);
    if (!value) return std::nullopt;
    for (std::uint32_t k = line + 1; k < end; ++k) {
        std::optional<std::string> more = continuation_string(lines.lines[k]);
        if (!more) return std::nullopt;
        *value += *more;
    }
    return value;
}

bool all_empty(const std::vector<std::string>& forms) {
    return std::all_of(forms.begin(), forms.end(), [](const std::string& form) { return form.empty(); });
}

// The entry the block was computed for, confirmed by the text.
bool entry_matches_text(const CatalogEntry& entry, const BlockText& text) {
    return !entry.obsolete && entry.msgid == text.msgid && entry.msgctxt == text.msgctxt &&
           entry.msgid_plural == text.msgid_plural;
}

bool flags_line_has_fuzzy(const PoBlock& block, const PoLines& lines) {
    if (!block.flags_line || *block.flags_line >= lines.lines.size()) return false;
    const std::string_view line = lines.lines[*block.flags_line];
    if (!starts_with(line, "#,")) return false;
    const std::string_view rest = trim_unicode(line.substr(2));
    std::size_t items = 1;
    for (char c : rest) items += c == ',' ? 1 : 0;
    return flags_without_fuzzy(rest).size() < items;
}

}  // namespace

bool is_fixable_code(std::string_view code) {
    return std::find(std::begin(FIXABLE_CODES), std::end(FIXABLE_CODES), code) != std::end(FIXABLE_CODES);
}

std::uint32_t PoLines::length(std::uint64_t line) const {
    return line < lines.size() ? static_cast<std::uint32_t>(lines[line].size()) : 0;
}

PoLines po_lines(std::string_view text) {
    PoLines lines;
    lines.lines = split_lines_lf(text);
    const std::size_t first_break = text.find('\n');
    if (first_break != std::string_view::npos && first_break > 0 && text[first_break - 1] == '\r') {
        lines.line_break = "\r\n";
    }
    return lines;
}

std::optional<PoBlock> block_at_line(const std::vector<PoBlock>& blocks, std::uint32_t line) {
    for (const PoBlock& block : blocks) {
        if (block.first_line <= line && line <= block.msgstr_last_line) return block;
    }
    return std::nullopt;
}

const CatalogEntry* entry_for_block(const std::vector<const CatalogEntry*>& entries, const PoBlock& block) {
    for (const CatalogEntry* entry : entries) {
        if (entry->line != 0 && entry->line == static_cast<std::uint64_t>(block.msgid_line) + 1) return entry;
    }
    return nullptr;
}

std::optional<std::uint32_t> catalog_nplurals(const std::vector<const CatalogEntry*>& entries) {
    for (const CatalogEntry* entry : entries) {
        if (!entry->msgid.empty()) continue;
        if (entry->msgstr.empty()) return std::nullopt;
        std::optional<std::uint32_t> count = parse_nplurals(entry->msgstr.front());
        if (count && *count > kMaxPluralForms) return std::nullopt;
        return count;
    }
    return std::nullopt;
}

TextEdit copy_msgid_edit(const PoBlock& block, const CatalogEntry& entry, const PoLines& lines,
                         std::optional<std::uint32_t> nplurals) {
    TextEdit edit;
    edit.range.start = {block.msgstr_first_line, 0};
    edit.range.end = {block.msgstr_last_line, lines.length(block.msgstr_last_line)};
    const std::string msgid = escape_po_string(entry.msgid);
    if (!entry.msgid_plural) {
        edit.new_text = fmt::format("msgstr \"{}\"", msgid);
        return edit;
    }
    std::uint64_t count = nplurals ? *nplurals : block.msgstr_count;
    if (count == 0) count = 1;
    const std::vector<std::string> forms = plural_msgstr_lines(msgid, escape_po_string(*entry.msgid_plural), 0,
                                                               static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (i > 0) edit.new_text += lines.line_break;
        edit.new_text += forms[i];
    }
    return edit;
}

std::optional<TextEdit> remove_fuzzy_edit(const PoBlock& block, const PoLines& lines) {
    if (!block.flags_line || *block.flags_line >= lines.lines.size()) return std::nullopt;
    const std::uint32_t flags_line = *block.flags_line;
    const std::string_view line = lines.lines[flags_line];
    if (!starts_with(line, "#,")) return std::nullopt;
    const std::vector<std::string> flags = flags_without_fuzzy(trim_unicode(line.substr(2)));
    TextEdit edit;
    if (!flags.empty()) {
        edit.range = {{flags_line, 0}, {flags_line, lines.length(flags_line)}};
        edit.new_text = "#, ";
        for (std::size_t i = 0; i < flags.size(); ++i) {
            if (i > 0) edit.new_text += ", ";
            edit.new_text += flags[i];
        }
    } else {
        edit.range = {{flags_line, 0}, {flags_line + 1, 0}};  // the line goes with its break
    }
    return edit;
}

TextEdit mark_fuzzy_edit(const PoBlock& block, const PoLines& lines) {
    TextEdit edit;
    if (block.flags_line) {
        const std::uint32_t flags_line = *block.flags_line;
        std::string_view rest;
        if (flags_line < lines.lines.size() && starts_with(lines.lines[flags_line], "#,")) {
            rest = trim_unicode(lines.lines[flags_line].substr(2));
        }
        edit.range = {{flags_line, 0}, {flags_line, lines.length(flags_line)}};
        edit.new_text = rest.empty() ? std::string("#, fuzzy") : fmt::format("#, fuzzy, {}", rest);
        return edit;
    }
    // Above msgctxt when present: PO allows no comment between msgctxt and msgid.
    const std::uint32_t at = block.flags_insert_line();
    edit.range = {{at, 0}, {at, 0}};
    edit.new_text = "#, fuzzy" + std::string(lines.line_break);
    return edit;
}

std::optional<std::pair<TextEdit, std::uint32_t>> missing_plural_forms_edit(const PoBlock& block,
                                                                           std::uint32_t nplurals,
                                                                           const PoLines& lines) {
    if (block.msgstr_count >= nplurals) return std::nullopt;
    TextEdit edit;
    // At the end of the last msgstr line's content, before its line break.
    const Position end{block.msgstr_last_line, lines.length(block.msgstr_last_line)};
    edit.range = {end, end};
    for (std::uint64_t i = block.msgstr_count; i < nplurals; ++i) {
        edit.new_text += fmt::format("{}msgstr[{}] \"\"", lines.line_break, i);
    }
    return std::make_pair(edit, static_cast<std::uint32_t>(nplurals - block.msgstr_count));
}

std::vector<TextEdit> bulk_copy_msgid_edits(const std::vector<std::pair<PoBlock, const CatalogEntry*>>& pairs,
                                            const PoLines& lines, std::optional<std::uint32_t> nplurals) {
    std::vector<TextEdit> edits;
    edits.reserve(pairs.size());
    for (const auto& [block, entry] : pairs) edits.push_back(copy_msgid_edit(block, *entry, lines, nplurals));
    return edits;
}

std::optional<BlockText> read_block_text(const PoBlock& block, const PoLines& lines) {
    const std::uint64_t count = lines.lines.size();
    if (block.msgstr_last_line >= count || block.msgstr_first_line > block.msgstr_last_line) return std::nullopt;
    // An indented continuation right after the run would be cut off by an edit.
    if (block.msgstr_last_line + 1 < count && is_any_continuation(lines.lines[block.msgstr_last_line + 1])) {
        return std::nullopt;
    }
    BlockText text;
    if (block.msgctxt_line) {
        std::optional<std::string> context = read_string(lines, *block.msgctxt_line, block.msgid_line);
        if (!context) return std::nullopt;
        if (!context->empty()) text.msgctxt = std::move(*context);
    }
    const std::uint32_t msgid_end = block.plural_line.value_or(block.msgstr_first_line);
    std::optional<std::string> msgid = read_string(lines, block.msgid_line, msgid_end);
    if (!msgid) return std::nullopt;
    text.msgid = std::move(*msgid);
    if (block.plural_line) {
        std::optional<std::string> plural = read_string(lines, *block.plural_line, block.msgstr_first_line);
        if (!plural) return std::nullopt;
        text.msgid_plural = std::move(*plural);
    }
    std::uint32_t start = block.msgstr_first_line;
    for (std::uint32_t k = start + 1; k <= block.msgstr_last_line + 1; ++k) {
        if (k <= block.msgstr_last_line && !starts_with(lines.lines[k], "msgstr")) continue;
        std::optional<std::string> form = read_string(lines, start, k);
        if (!form) return std::nullopt;
        text.msgstr.push_back(std::move(*form));
        start = k;
    }
    if (text.msgstr.size() != block.msgstr_count) return std::nullopt;
    return text;
}

std::vector<TextEdit> compute_fix_edits(std::string_view text, const std::vector<const CatalogEntry*>& entries,
                                        const std::vector<FixRequest>& findings) {
    const PoLines lines = po_lines(text);
    const std::vector<PoBlock> blocks = scan_po_blocks(text);
    const std::optional<std::uint32_t> nplurals = catalog_nplurals(entries);

    // How often each key is written in the file: a key written twice makes
    // it unclear which of its blocks a finding meant.
    std::map<std::pair<std::optional<std::string>, std::string>, int> key_counts;
    std::vector<std::optional<BlockText>> texts;
    texts.reserve(blocks.size());
    for (const PoBlock& block : blocks) {
        texts.push_back(read_block_text(block, lines));
        if (texts.back()) ++key_counts[{texts.back()->msgctxt, texts.back()->msgid}];
    }

    // Per block: at most one flags edit and one msgstr edit.
    struct Slot {
        std::optional<TextEdit> flags;
        std::optional<TextEdit> content;
        bool content_is_copy = false;
        std::size_t order = 0;
    };
    std::map<std::size_t, Slot> slots;
    std::size_t next_order = 0;

    for (const auto& [line, code] : findings) {
        if (!is_fixable_code(code)) continue;
        std::size_t index = blocks.size();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i].first_line <= line && line <= blocks[i].msgstr_last_line) {
                index = i;
                break;
            }
        }
        if (index == blocks.size() || !texts[index]) continue;
        const PoBlock& block = blocks[index];
        const BlockText& block_text = *texts[index];
        const CatalogEntry* entry = entry_for_block(entries, block);
        if (entry == nullptr || !entry_matches_text(*entry, block_text)) continue;
        const bool written_once = key_counts[{block_text.msgctxt, block_text.msgid}] == 1;

        auto [it, created] = slots.try_emplace(index);
        Slot& slot = it->second;
        if (created) slot.order = next_order++;

        if (code == "po/fuzzy") {
            if (!slot.flags && entry->fuzzy && flags_line_has_fuzzy(block, lines)) {
                slot.flags = remove_fuzzy_edit(block, lines);
            }
        } else if (code == "po/plural-count") {
            if (!nplurals || slot.content || !written_once) continue;
            if (auto added = missing_plural_forms_edit(block, *nplurals, lines)) slot.content = added->first;
        } else {
            // "po/format-mismatch" and "po/missing-translation": copy the source
            // text, but never over a translation someone wrote.
            if (slot.content_is_copy || !written_once || entry->msgid.empty()) continue;
            if (!all_empty(block_text.msgstr) || !all_empty(entry->msgstr)) continue;
            slot.content = copy_msgid_edit(block, *entry, lines, nplurals);
            slot.content_is_copy = true;
        }
    }

    std::vector<std::pair<std::size_t, const Slot*>> ordered;
    for (const auto& [index, slot] : slots) ordered.emplace_back(slot.order, &slot);
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TextEdit> edits;
    for (const auto& [order, slot] : ordered) {
        if (slot->flags) edits.push_back(*slot->flags);
        if (slot->content) edits.push_back(*slot->content);
    }
    return edits;
}

}  // namespace vorlane
