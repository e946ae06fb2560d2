/*
 * Builds the code actions of a catalog document from its current text and the index's entry
 * records. compute_po_code_actions splits the text into lines and PO blocks once, reads the plural
 * header once, and maps blocks to records through EntriesByLine. The block at the start line gets
 * per-entry quick fixes from add_entry_fixes. Untranslated blocks whose msgid line falls in the
 * range feed one bulk copy action when there are at least two. Every edit action requires
 * block_holds_message to confirm that the block still matches its record, while
 * make_command_actions and make_extract_action give edit-less actions that name a command.
 */
#include "features/code_action/code_actions.h"

#include <fmt/format.h>

#include <algorithm>

#include "features/catalog_text/block_text.h"
#include "features/code_action/catalog_edits.h"

namespace vorlane {

namespace {

// entry_for_block for many blocks: the first entry, in the given order, of
// each 1-based msgid line, in a table indexed by line (lines are bounded by
// the text, and a table fills far faster than a hash map).
class EntriesByLine {
public:
    explicit EntriesByLine(const std::vector<const CatalogEntry*>& entries) {
        std::uint32_t last = 0;
        for (const CatalogEntry* entry : entries) last = std::max(last, entry->line);
        by_line_.assign(static_cast<std::size_t>(last) + 1, nullptr);
        for (const CatalogEntry* entry : entries) {
            if (entry->line != 0 && by_line_[entry->line] == nullptr) by_line_[entry->line] = entry;
        }
    }
    const CatalogEntry* at(const PoBlock& block) const {
        // A block's msgid_line is 0-based while record lines are 1-based, hence the +1: a msgid on
        // text index 4 looks up slot 5. A line past the table, as in text grown since the index
        // build, finds no record.
        const std::size_t line = static_cast<std::size_t>(block.msgid_line) + 1;
        return line < by_line_.size() ? by_line_[line] : nullptr;
    }

private:
    std::vector<const CatalogEntry*> by_line_;
};

std::vector<std::pair<PoBlock, const CatalogEntry*>> untranslated_pairs(const CatalogLines& lines,
                                                                        const std::vector<PoBlock>& blocks,
                                                                        std::uint32_t first_line,
                                                                        std::uint32_t last_line,
                                                                        const EntriesByLine& entries) {
    std::vector<std::pair<PoBlock, const CatalogEntry*>> pairs;
    // Relies on blocks sorted by msgid_line: the range is chosen by each block's msgid line, from
    // the first at or after first_line up to the last at or before last_line.
    auto begin = std::lower_bound(blocks.begin(), blocks.end(), first_line,
                                  [](const PoBlock& block, std::uint32_t line) { return block.msgid_line < line; });
    for (auto it = begin; it != blocks.end() && it->msgid_line <= last_line; ++it) {
        const CatalogEntry* entry = entries.at(*it);
        // Only records with a non-empty msgid whose every form is empty qualify, so no translated
        // text is ever a bulk copy target.
        if (entry == nullptr || entry->msgid.empty() || !entry->all_forms_empty()) continue;
        if (!block_holds_message(lines, *it, *entry)) continue;
        pairs.emplace_back(*it, entry);
    }
    return pairs;
}

// A quick fix carries exactly one edit and no command, while command_action carries a command and
// no edit.
CatalogCodeAction quick_fix(std::string title, ByteTextEdit edit) {
    return CatalogCodeAction{std::move(title), CodeActionKind::QuickFix, {std::move(edit)}, std::nullopt};
}

CatalogCodeAction command_action(std::string title, std::string command) {
    return CatalogCodeAction{std::move(title), CodeActionKind::Source, {}, std::move(command)};
}

void add_entry_fixes(const CatalogActionRequest& request, const CatalogLines& lines, const PoBlock& block,
                     const CatalogEntry& entry, const CatalogPlurals& plurals,
                     std::vector<CatalogCodeAction>& actions) {
    // Computed once for both decisions: an untranslated entry may be copied but never marked
    // fuzzy, while a translated, non-obsolete one may be marked.
    const bool forms_empty = entry.all_forms_empty();
    if (!entry.msgid.empty() && forms_empty) {
        actions.push_back(quick_fix("Copy msgid to msgstr", copy_msgid_edit(block, entry, lines, plurals)));
    }
    if (entry.fuzzy) {
        if (auto edit = remove_fuzzy_edit(block, lines)) actions.push_back(quick_fix("Remove fuzzy", std::move(*edit)));
    } else if (!entry.obsolete && !entry.msgid.empty() && !forms_empty) {
        actions.push_back(quick_fix("Mark as fuzzy", mark_fuzzy_edit(block, lines)));
    }
    // Matches when any of the request's diagnostics has this code; diagnostics without a code are
    // none and never match. On an untranslated entry this can offer a second copy action with the
    // same edit.
    auto mismatch = std::find(request.diagnostic_codes.begin(), request.diagnostic_codes.end(),
                              std::optional<std::string>("po/format-mismatch"));
    if (mismatch != request.diagnostic_codes.end() && !entry.msgid.empty()) {
        actions.push_back(
            quick_fix("Fix placeholder mismatch: copy msgid to msgstr", copy_msgid_edit(block, entry, lines, plurals)));
    }
    if (entry.msgid_plural && plurals.nplurals) {
        // Needs a plural entry and a count known from the header; when the function gives none
        // there is nothing to add, otherwise its `added` fills the title, e.g. "Add 2 missing
        // plural form(s)".
        if (auto plural = missing_plural_forms_edit(block, lines, *plurals.nplurals)) {
            actions.push_back(
                quick_fix(fmt::format("Add {} missing plural form(s)", plural->added), std::move(plural->edit)));
        }
    }
}

}  // namespace

std::vector<CatalogCodeAction> compute_po_code_actions(const CatalogActionRequest& request, std::string_view text,
                                                       const std::vector<const CatalogEntry*>& entries) {
    const CatalogLines lines = split_catalog_lines(text);
    const std::vector<PoBlock> blocks = scan_po_blocks(text);
    const CatalogPlurals plurals = catalog_plurals(entries);  // once per request, not per entry
    const EntriesByLine by_line(entries);

    std::vector<CatalogCodeAction> actions;
    // Only the block holding the start line gets quick fixes; the end line matters only for the
    // bulk copy.
    if (std::optional<PoBlock> block = block_at_line(blocks, request.start_line)) {
        const CatalogEntry* entry = by_line.at(*block);
        if (entry != nullptr && block_holds_message(lines, *block, *entry)) {
            add_entry_fixes(request, lines, *block, *entry, plurals, actions);
        }
    }

    const auto pairs = untranslated_pairs(lines, blocks, request.start_line, request.end_line, by_line);
    // The bulk action appears for two or more qualifying entries, and its title counts the edits
    // bulk_copy_msgid_edits returns.
    if (pairs.size() >= 2) {
        std::vector<ByteTextEdit> edits = bulk_copy_msgid_edits(pairs, lines, plurals);
        actions.push_back(CatalogCodeAction{fmt::format("Copy msgid to all empty msgstr ({} entries)", edits.size()),
                                            CodeActionKind::Source, std::move(edits), std::nullopt});
    }
    return actions;
}

std::vector<CatalogCodeAction> make_command_actions(bool has_locale_dirs) {
    if (!has_locale_dirs) return {};
    return {command_action("Update from template", "vorlane.update"),
            command_action("Compile catalog", "vorlane.compile")};
}

CatalogCodeAction make_extract_action() { return command_action("Extract messages", "vorlane.extract"); }

}  // namespace vorlane
