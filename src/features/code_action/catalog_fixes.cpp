#include "features/code_action/catalog_fixes.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "catalog/loader.h"
#include "features/catalog_text/block_text.h"
#include "features/catalog_text/catalog_lines.h"
#include "features/code_action/catalog_edits.h"
#include "util/po_edit.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// What part of its block an edit changes: the flags line, or the msgstr run
// (a copy replaces it, a plural completion appends to it).
enum class EditSlot { Flags, Msgstr };

struct PlannedEdit {
    bool is_copy = false;  // for the msgstr slot: a copy, else a plural completion
    ByteTextEdit edit;
};

// block_at_line by bisection: the scan gives blocks in text order that never
// share a line (a flags search stops at the previous entry's msgstr lines), so
// the one block that may hold the line is the last one starting at or above it.
std::optional<std::size_t> block_index_at_line(const std::vector<PoBlock>& blocks, std::uint32_t line) {
    auto after = std::upper_bound(blocks.begin(), blocks.end(), line,
                                  [](std::uint32_t wanted, const PoBlock& block) { return wanted < block.first_line; });
    if (after == blocks.begin()) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(after - blocks.begin()) - 1;
    if (line > blocks[index].msgstr_last_line) return std::nullopt;
    return index;
}

// Two edits conflict when they share a start or their ranges intersect; an
// insertion touching the end of a replacement does not.
bool conflicts(const ByteRange& a, const ByteRange& b) {
    return a.start == b.start || (a.start < b.end && b.start < a.end);
}

// Drops every edit that conflicts with one that starts earlier (on equal
// starts, the earlier planned one stays), keeping the planned order.
std::vector<ByteTextEdit> without_conflicts(std::vector<PlannedEdit> planned) {
    std::vector<std::size_t> order(planned.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return planned[a].edit.range.start < planned[b].edit.range.start;
    });
    std::vector<bool> keep(planned.size(), true);
    std::optional<std::size_t> previous;
    for (std::size_t index : order) {
        if (previous && conflicts(planned[*previous].edit.range, planned[index].edit.range)) {
            keep[index] = false;
            continue;
        }
        previous = index;
    }
    std::vector<ByteTextEdit> edits;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (keep[i]) edits.push_back(std::move(planned[i].edit));
    }
    return edits;
}

class FixPlanner {
public:
    FixPlanner(std::string_view text, const std::vector<const CatalogEntry*>& entries)
        : entries_(entries),
          lines_(split_catalog_lines(text)),
          blocks_(scan_po_blocks(text)),
          plurals_(catalog_plurals(entries)),
          targets_(blocks_.size()),
          checked_(blocks_.size(), false),
          slots_(blocks_.size()) {
        // entry_for_block's first match, found once for every line.
        for (const CatalogEntry* entry : entries) {
            if (entry->line != 0) entry_at_line_.try_emplace(entry->line, entry);
        }
    }

    void add(const FixRequest& finding) {
        if (!is_fixable_code(finding.code)) return;
        auto block_index = block_index_at_line(blocks_, finding.line);
        if (!block_index) return;
        const std::size_t block = *block_index;
        const CatalogEntry* entry = target(block);
        if (entry == nullptr) return;
        const PoBlock& po_block = blocks_[block];

        if (finding.code == "po/fuzzy") {
            if (find(block, EditSlot::Flags) != nullptr) return;
            if (auto edit = remove_fuzzy_edit(po_block, lines_)) plan(block, EditSlot::Flags, false, std::move(*edit));
            return;
        }
        if (repeated().contains(*entry)) return;
        PlannedEdit* msgstr_edit = find(block, EditSlot::Msgstr);
        if (finding.code == "po/plural-count") {
            if (!plurals_.nplurals || msgstr_edit != nullptr) return;
            if (auto plural = missing_plural_forms_edit(po_block, lines_, *plurals_.nplurals)) {
                plan(block, EditSlot::Msgstr, false, std::move(plural->edit));
            }
            return;
        }
        // Both remaining codes copy the msgid. "po/missing-translation" does so
        // only into an entry with no translated form, so a translator's text is
        // never overwritten; "po/format-mismatch" replaces the translation by
        // the source text on purpose (its placeholders are then right by
        // construction). The text's forms equal the record's here (target()
        // checked it). A refused copy leaves any planned or later plural
        // completion of the entry alone.
        if (finding.code == "po/missing-translation" && !entry->all_forms_empty()) return;
        if (msgstr_edit != nullptr && msgstr_edit->is_copy) return;
        ByteTextEdit copy = copy_msgid_edit(po_block, *entry, lines_, plurals_);
        if (msgstr_edit != nullptr) {
            // A plural completion is planned for this entry: the copy writes
            // every form the header asks for, so it takes the completion's place.
            msgstr_edit->is_copy = true;
            msgstr_edit->edit = std::move(copy);
            return;
        }
        plan(block, EditSlot::Msgstr, true, std::move(copy));
    }

    std::vector<ByteTextEdit> edits() && { return without_conflicts(std::move(planned_)); }

private:
    // The entry record of the block when the block as written is exactly it.
    const CatalogEntry* target(std::size_t block) {
        if (!checked_[block]) {
            checked_[block] = true;
            auto found = entry_at_line_.find(static_cast<std::uint64_t>(blocks_[block].msgid_line) + 1);
            const CatalogEntry* entry = found == entry_at_line_.end() ? nullptr : found->second;
            if (entry != nullptr && block_agrees_with_entry(lines_, blocks_[block], *entry)) targets_[block] = entry;
        }
        return targets_[block];
    }

    const RepeatedKeys& repeated() {
        if (!repeated_) repeated_.emplace(lines_, blocks_, entries_);
        return *repeated_;
    }

    PlannedEdit* find(std::size_t block, EditSlot slot) {
        auto index = slots_[block][static_cast<std::size_t>(slot)];
        return index ? &planned_[*index] : nullptr;
    }

    void plan(std::size_t block, EditSlot slot, bool is_copy, ByteTextEdit edit) {
        slots_[block][static_cast<std::size_t>(slot)] = planned_.size();
        planned_.push_back({is_copy, std::move(edit)});
    }

    const std::vector<const CatalogEntry*>& entries_;
    CatalogLines lines_;
    std::vector<PoBlock> blocks_;
    CatalogPlurals plurals_;  // read once from the header
    std::vector<const CatalogEntry*> targets_;
    std::vector<bool> checked_;
    std::vector<std::array<std::optional<std::size_t>, 2>> slots_;  // planned edit of each block and slot
    std::unordered_map<std::uint64_t, const CatalogEntry*> entry_at_line_;
    std::optional<RepeatedKeys> repeated_;
    std::vector<PlannedEdit> planned_;
};

std::vector<const CatalogEntry*> refs_of(const std::vector<CatalogEntry>& entries) {
    std::vector<const CatalogEntry*> refs;
    refs.reserve(entries.size());
    for (const CatalogEntry& entry : entries) refs.push_back(&entry);
    return refs;
}

}  // namespace

bool is_fixable_code(std::string_view code) {
    return std::find(FIXABLE_CODES.begin(), FIXABLE_CODES.end(), code) != FIXABLE_CODES.end();
}

std::vector<ByteTextEdit> compute_fix_edits(std::string_view text, const std::vector<const CatalogEntry*>& entries,
                                            const std::vector<FixRequest>& findings) {
    if (findings.empty()) return {};
    FixPlanner planner(text, entries);
    for (const FixRequest& finding : findings) planner.add(finding);
    return std::move(planner).edits();
}

std::vector<ByteTextEdit> compute_fix_edits(std::string_view text, const std::vector<CatalogEntry>& entries,
                                            const std::vector<FixRequest>& findings) {
    return compute_fix_edits(text, refs_of(entries), findings);
}

Result<std::optional<std::string>> fix_catalog_text(std::string_view text, const std::filesystem::path& path,
                                                    std::string_view locale, std::string_view domain,
                                                    const std::vector<FixRequest>& findings) {
    using R = Result<std::optional<std::string>>;
    if (std::none_of(findings.begin(), findings.end(),
                     [](const FixRequest& finding) { return is_fixable_code(finding.code); })) {
        return R::ok(std::nullopt);
    }
    if (!is_valid_utf8(text)) return R::err(fmt::format("{}: stream did not contain valid UTF-8", path.string()));
    auto entries = load_catalog_text(text, path, locale, domain);
    if (!entries) return R::err(entries.error().message());
    std::vector<ByteTextEdit> edits = compute_fix_edits(text, *entries, findings);
    if (edits.empty()) return R::ok(std::nullopt);
    auto fixed = apply_text_edits(text, edits);
    if (!fixed) return R::err(fmt::format("{}: fixes not applied: {}", path.string(), fixed.error()));
    if (*fixed == text) return R::ok(std::nullopt);

    // The last guard before anything reaches the disk: the fixed text must
    // still load and hold the same messages in the same order.
    auto reloaded = load_catalog_text(*fixed, path, locale, domain);
    if (!reloaded) {
        return R::err(fmt::format("{}: fixes not applied: the fixed text would not load ({})", path.string(),
                                  reloaded.error().message()));
    }
    const bool same_messages = reloaded->size() == entries->size() &&
                               std::equal(reloaded->begin(), reloaded->end(), entries->begin(),
                                          [](const CatalogEntry& a, const CatalogEntry& b) {
                                              return a.msgid == b.msgid && a.msgctxt == b.msgctxt &&
                                                     a.msgid_plural == b.msgid_plural && a.obsolete == b.obsolete;
                                          });
    if (!same_messages) {
        return R::err(fmt::format("{}: fixes not applied: the fixed catalog would hold other messages", path.string()));
    }
    return R::ok(std::move(*fixed));
}

}  // namespace vorlane
