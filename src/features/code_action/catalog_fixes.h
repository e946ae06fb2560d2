#pragma once
// The deterministic fixes `vorlane check --fix` applies to one catalog: the
// findings of the fixable codes become text edits of the catalog's text.
//
// A fix never touches what it did not target. Every fix needs the entry
// record matched to the finding's block, and the block as written must be
// exactly that record (block_agrees_with_entry), so the record the finding
// came from is the text being changed. On top of that:
// - a key written twice in the file gets no content fix (the loader carries
//   one occurrence's text for both, so a copy could overwrite a translation);
//   removing a fuzzy flag that stands on the block's own flags line is fine;
// - "po/missing-translation" copies the msgid only when every form is empty
//   both in the record and in the text, so a translator's text is never
//   overwritten; "po/format-mismatch" replaces the translation by the source
//   text, whatever its forms hold;
// - one block gets at most one edit of its msgstr lines: a copy and a plural
//   completion of one entry merge into the copy, which writes every form the
//   header asks for; repeated findings of one kind give one edit;
// - a plural completion needs a plural block and a known count (at most
//   kMaxPluralForms);
// - whatever might still overlap is dropped before the edits leave here, so
//   apply_text_edits never sees overlapping edits.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_entry.h"
#include "util/byte_range.h"
#include "util/result.h"

namespace vorlane {

// The codes the check command hands over with --fix, in this order.
inline constexpr std::array<std::string_view, 4> FIXABLE_CODES = {"po/fuzzy", "po/plural-count", "po/format-mismatch",
                                                                  "po/missing-translation"};

bool is_fixable_code(std::string_view code);

// One finding to fix: its 0-based line in the catalog text and its code.
struct FixRequest {
    std::uint32_t line = 0;
    std::string code;
    friend bool operator==(const FixRequest&, const FixRequest&) = default;
};

// The edits that fix the findings in `text`, whose records (all of the file's,
// in load order) are `entries`. Edits come in the order of the findings that
// asked for them; findings that cannot be fixed safely give nothing.
std::vector<ByteTextEdit> compute_fix_edits(std::string_view text, const std::vector<const CatalogEntry*>& entries,
                                            const std::vector<FixRequest>& findings);
std::vector<ByteTextEdit> compute_fix_edits(std::string_view text, const std::vector<CatalogEntry>& entries,
                                            const std::vector<FixRequest>& findings);

// The whole fix of one catalog file for the check command, from the text it
// read once: loads the entries from that same text, computes the edits and
// applies them. Returns the new text, or none when there is nothing to change.
// An error (the text does not load, the edits are refused, or the fixed text
// would no longer load) means the file must be left as it is.
Result<std::optional<std::string>> fix_catalog_text(std::string_view text, const std::filesystem::path& path,
                                                    std::string_view locale, std::string_view domain,
                                                    const std::vector<FixRequest>& findings);

}  // namespace vorlane
