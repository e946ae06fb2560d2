#pragma once
// Completion inside the msgid string of a gettext call: every message of the
// loaded catalogs whose msgid contains the text typed so far (compared in
// full Unicode lower case), best matches first, each with its translation and,
// once two bytes are typed, a table of all its translations.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_index.h"
#include "extract/extracted_call.h"
#include "util/byte_range.h"
#include "util/file_kind.h"

namespace vorlane {

// With fewer typed bytes than this the answer is cut and has no tables.
inline constexpr std::size_t kCompletionTableMinTyped = 2;
inline constexpr std::size_t kCompletionShortLimit = 100;

struct CompletionProposal {
    const CatalogKey* key = nullptr;  // into the index; its msgid is the label
    std::string new_text;  // the msgid written as the content of the literal the cursor is in
    std::optional<std::string> detail;  // "[locale] translation" of the first row
    std::optional<std::string> documentation;  // Markdown table of the rows
    std::string sort_text;  // the position in the answer, zero-padded to four digits
};

struct CompletionAnswer {
    // Where the replaced text starts: after the literal's prefix letters and
    // opening quote. The replacement ends at the cursor, on the same line.
    BytePosition replace_start;
    std::vector<CompletionProposal> proposals;
};

// The proposals at `cursor` (a byte column; a column past the end of its line
// means the end of the line) in `text`, whose calls are `calls`. Empty when
// the cursor is not inside the string literal of a call's msgid, or when the
// text between the opening quote and the cursor holds a quote or a line break
// (replacing it would delete quotes or span lines). `kind` is the language of
// `text`: each proposal's new text is its msgid escaped for that literal, and
// a msgid that a raw literal cannot hold as it is is not proposed there. In
// an f-string's replacement field a msgid is written as it is, and one that
// the literal's quotes cannot hold there (features/rename/field_literal.h)
// is not proposed.
CompletionAnswer complete_at(std::string_view text, SourceKind kind, const std::vector<ExtractedCall>& calls,
                             const BytePosition& cursor, const CatalogIndex& index);

// Where the content of a string literal starts, in the text from its start:
// after the prefix letters (b, r, u in either case) and the opening quote (one
// or three characters). None when the text does not open a string literal.
std::optional<std::size_t> literal_content_offset(std::string_view literal_start);

}  // namespace vorlane
