// Catalog text plus a list of (line, code) findings through compute_fix_edits
// and apply_text_edits, the way `check --fix` uses them. Whenever the input
// loads: the edits apply, the result loads and holds the same messages in the
// same order, the header is unchanged, every entry no finding targeted is
// byte-identical (its block, the lines around it, its record), and no
// translated form is overwritten or dropped (empty forms beyond the header's
// count may go) but by a format-mismatch fix, which replaces the translation
// by the source text on purpose. A rewritten form is its form's source text
// under the header's plural rule. The plural rule reader takes any header, and
// every line of the input read as a plural expression, without a crash, a
// hang or undefined arithmetic.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/loader.h"
#include "catalog/plural_forms.h"
#include "features/catalog_text/catalog_lines.h"
#include "features/code_action/catalog_edits.h"
#include "features/code_action/catalog_fixes.h"
#include "fuzz_support.h"
#include "util/po_edit.h"
#include "util/utf8.h"

namespace {

using namespace vorlane;
using vorlane::fuzz::require;

const std::array<std::string, 6> kCodes = {
    "po/fuzzy", "po/plural-count", "po/format-mismatch", "po/missing-translation", "po/obsolete", ""};

std::vector<FixRequest> take_findings(FuzzedDataProvider& input, std::size_t& salt, bool& every_line) {
    std::vector<FixRequest> findings;
    every_line = input.ConsumeIntegralInRange<int>(0, 3) == 3;
    salt = input.ConsumeIntegralInRange<std::size_t>(0, kCodes.size() - 1);
    if (every_line) return findings;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t i = 0; i < count; ++i) {
        const auto line = input.ConsumeIntegralInRange<std::uint32_t>(0, 300);
        findings.push_back({line, kCodes[input.ConsumeIntegralInRange<std::size_t>(0, kCodes.size() - 1)]});
    }
    return findings;
}

// The lines [first, end) of a text with their breaks, as written.
std::string line_span(const CatalogLines& lines, std::size_t first, std::size_t end) {
    std::string out;
    for (std::size_t i = first; i < end && i < lines.size(); ++i) {
        out.append(lines.content[i]);
        out.append(lines.breaks[i]);
    }
    return out;
}

// The first block, in text order, whose lines hold the line.
std::optional<std::size_t> block_holding(const std::vector<PoBlock>& blocks, std::uint32_t line) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].first_line <= line && line <= blocks[i].msgstr_last_line) return i;
    }
    return std::nullopt;
}

std::string describe(const CatalogEntry& entry) {
    std::string out = "line " + std::to_string(entry.line) + " msgid \"" + entry.msgid + "\"";
    if (entry.msgctxt) out += " msgctxt \"" + *entry.msgctxt + "\"";
    for (const std::string& form : entry.msgstr) out += " msgstr \"" + form + "\"";
    if (entry.fuzzy) out += " fuzzy";
    if (entry.obsolete) out += " obsolete";
    return out;
}

bool same_record_but_line(CatalogEntry a, CatalogEntry b) {
    a.line = 0;
    b.line = 0;
    return a == b;
}

// Any line as a plural expression, and any text as a header: bounded work,
// and the same answer twice.
void check_plural_rules(std::string_view text) {
    const CatalogLines lines = split_catalog_lines(text);
    for (std::size_t i = 0; i < lines.size() && i < 64; ++i) {
        const auto expression = PluralExpression::parse(lines.content[i]);
        if (!expression) continue;
        for (std::uint64_t n : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{21},
                                std::uint64_t{1000}, UINT64_MAX}) {
            require(expression->evaluate(n) == expression->evaluate(n), "an evaluation gives one answer");
        }
    }
    require(PluralSources::from_header(text) == PluralSources::from_header(text), "the rule reader gives one answer");
}

void check_fix(std::string_view text, const std::vector<FixRequest>& findings) {
    const std::filesystem::path path = "fuzz/de/LC_MESSAGES/messages.po";
    auto entries = load_catalog_text(text, path, "de", "messages");
    if (!entries) {
        require(compute_fix_edits(text, std::vector<CatalogEntry>{}, findings).empty(),
                "no edits without entry records");
        return;
    }
    const std::vector<ByteTextEdit> edits = compute_fix_edits(text, *entries, findings);
    const CatalogPlurals plurals = catalog_plurals(*entries);
    for (const ByteTextEdit& edit : edits)
        require(!(edit.range.end < edit.range.start), "an edit's end follows its start");
    auto fixed = apply_text_edits(text, edits);
    if (!is_valid_utf8(text)) return;  // the check command refuses such a file before any fix
    require(static_cast<bool>(fixed), "the computed edits apply: " + (fixed ? std::string() : fixed.error()));
    if (edits.empty()) require(*fixed == text, "no edits, no change");

    // The result loads and holds the same messages in the same order.
    auto reloaded = load_catalog_text(*fixed, path, "de", "messages");
    require(static_cast<bool>(reloaded),
            "the fixed text still loads: " + (reloaded ? std::string() : reloaded.error().message()));
    require(reloaded->size() == entries->size(), "the fixed text holds as many entries");

    // Which blocks a finding points into.
    const std::vector<PoBlock> before = scan_po_blocks(text);
    const std::vector<PoBlock> after = scan_po_blocks(*fixed);
    require(before.size() == after.size(), "the fixes neither add nor remove an entry block");
    std::set<std::size_t> targeted;
    std::set<std::uint32_t> format_fixed_lines;  // 1-based msgid lines of blocks a format fix may rewrite
    for (const FixRequest& finding : findings) {
        auto block = block_holding(before, finding.line);
        if (!block) continue;
        targeted.insert(*block);
        if (finding.code == "po/format-mismatch") format_fixed_lines.insert(before[*block].msgid_line + 1);
    }
    // The 1-based msgid line of the header entry, when the text has one.
    std::optional<std::uint32_t> header_line;
    if (!entries->empty() && entries->front().msgid.empty() && !entries->front().obsolete) {
        header_line = entries->front().line;
    }
    std::set<std::uint32_t> targeted_lines;  // 1-based msgid lines of targeted blocks
    for (std::size_t block : targeted) targeted_lines.insert(before[block].msgid_line + 1);
    // A key written twice gives one record per occurrence, each carrying the
    // last occurrence's content: a fix of one occurrence shows in all of them.
    std::set<std::pair<std::string, std::optional<std::string>>> targeted_keys;
    for (const CatalogEntry& entry : *entries) {
        if (targeted_lines.contains(entry.line) && !entry.obsolete) targeted_keys.insert({entry.msgid, entry.msgctxt});
    }

    for (std::size_t i = 0; i < entries->size(); ++i) {
        const CatalogEntry& old_entry = (*entries)[i];
        const CatalogEntry& new_entry = (*reloaded)[i];
        require(old_entry.key() == new_entry.key() && old_entry.msgid_plural == new_entry.msgid_plural &&
                    old_entry.obsolete == new_entry.obsolete,
                "the fixed text holds the same messages in the same order");
        const bool header = i == 0 && old_entry.msgid.empty() && !old_entry.obsolete;
        const bool key_targeted = !old_entry.obsolete && targeted_keys.contains({old_entry.msgid, old_entry.msgctxt});
        if (header || (!targeted_lines.contains(old_entry.line) && !key_targeted)) {
            require(same_record_but_line(old_entry, new_entry),
                    "an entry no finding targeted keeps its record: " + describe(old_entry) + " became " +
                        describe(new_entry));
            continue;
        }
        // A rewritten form holds its source text: for form 0 of a plural
        // message, the msgid_plural exactly when the header's rule says form 0
        // also serves plural counts.
        for (std::size_t form = 0; form < old_entry.msgstr.size() && form < new_entry.msgstr.size(); ++form) {
            if (new_entry.msgstr[form] == old_entry.msgstr[form]) continue;
            require(new_entry.msgstr[form] == plurals.sources.source_of_form(old_entry, form),
                    "a rewritten form is its source text: " + describe(new_entry));
        }
        // A format fix replaces the translation by the source text on purpose.
        for (std::size_t form = 0; form < old_entry.msgstr.size(); ++form) {
            if (old_entry.msgstr[form].empty() || format_fixed_lines.contains(old_entry.line)) continue;
            require(form < new_entry.msgstr.size() && new_entry.msgstr[form] == old_entry.msgstr[form],
                    "a translated form is never overwritten or dropped");
        }
        require(old_entry.fuzzy || !new_entry.fuzzy, "a fix never marks an entry fuzzy");
    }

    // Byte for byte: every line outside the targeted blocks, header included.
    const CatalogLines old_lines = split_catalog_lines(text);
    const CatalogLines new_lines = split_catalog_lines(*fixed);
    std::size_t old_from = 0;
    std::size_t new_from = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The comment lines above a block and the block itself. A fix that
        // drops a "#, fuzzy" line may let the scan find a "#," line further
        // up as the block's start, so the split between the two is compared
        // only for blocks no finding targeted.
        const std::string old_gap = line_span(old_lines, old_from, before[i].first_line);
        const std::string old_block = line_span(old_lines, before[i].first_line, before[i].msgstr_last_line + 1);
        const std::string new_gap = line_span(new_lines, new_from, after[i].first_line);
        const std::string new_block = line_span(new_lines, after[i].first_line, after[i].msgstr_last_line + 1);
        const bool is_header = header_line && before[i].msgid_line + 1 == *header_line;
        if (!targeted.contains(i) || is_header) {
            require(old_gap == new_gap, "the lines between entry blocks are unchanged");
            require(old_block == new_block, "an entry block no finding may change is byte-identical");
        } else {
            require((new_gap + new_block).starts_with(old_gap), "the lines above a fixed entry block are unchanged");
        }
        old_from = before[i].msgstr_last_line + 1;
        new_from = after[i].msgstr_last_line + 1;
    }
    require(line_span(old_lines, old_from, old_lines.size()) == line_span(new_lines, new_from, new_lines.size()),
            "the lines after the last entry block are unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::size_t salt = 0;
    bool every_line = false;
    std::vector<FixRequest> findings = take_findings(input, salt, every_line);
    const std::string text = input.ConsumeRemainingBytesAsString();
    if (every_line) {
        // One finding on every line, the codes taking turns: every entry a target.
        const auto line_count =
            static_cast<std::uint32_t>(std::min<std::size_t>(split_catalog_lines(text).size(), 5000));
        for (std::uint32_t line = 0; line < line_count; ++line) {
            findings.push_back({line, kCodes[(line + salt) % kCodes.size()]});
        }
    }
    check_plural_rules(text);
    check_fix(text, findings);
    return 0;
}
