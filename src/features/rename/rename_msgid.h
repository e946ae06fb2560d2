#pragma once
// A message id renamed everywhere at once: every catalog and template entry
// of the message, and every call site in the given source documents. The
// message keeps its context. The result is a list of edits per document; the
// editor applies them, nothing is written here.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/catalog_key.h"
#include "catalog/loader.h"
#include "features/source_document.h"
#include "util/byte_range.h"
#include "util/path_key.h"
#include "util/result.h"

namespace vorlane {

// The text of one catalog file as the edits are computed on it, and the URI
// its edits go to (the open document's own URI when the editor has it open).
// `text` is none when the file could not be read.
struct CatalogText {
    std::string uri;
    std::optional<std::string> text;
};
using CatalogTexts = std::unordered_map<PathKey, CatalogText>;

// The edits of one document, in the order they were made. Catalog edits
// start and end at column 0; call-site edits count columns in the text of
// `sources[source]`.
struct DocumentEdits {
    std::string uri;
    std::vector<ByteTextEdit> edits;
    std::optional<std::size_t> source;  // none for a catalog
};

// Whether the call is a Jinja2 trans block (its msgid range is the block's
// body, not a string literal). `text` is the text the call was extracted from.
bool is_trans_block(const ExtractedCall& call, std::string_view text, SourceKind kind);

// The entries a rename of `key` edits, in order: the translation entries,
// then the entry of every template that holds the key (least path first).
// Obsolete entries are left out: they are history, never renamed.
std::vector<const CatalogEntry*> rename_entries(const CatalogIndex& index, const CatalogKey& key);

// Why a rename is refused while a catalog of the workspace cannot be loaded:
// its entries are unknown, so whatever it holds would keep the old msgid.
// Names the catalog by its path and the 1-based line of its fault.
std::string unloadable_catalog_refusal(const CatalogLoadError& error);

// Why a rename was refused: the kind tells what may help.
enum class RenameRefusalKind {
    // The new name cannot be given: empty, taken by another message or call
    // site, or not writable at a call site. Only another name helps.
    NewName,
    // A catalog's text, read now, no longer holds the entry where the index
    // saw it: the index is behind the disk or the editor. A new index helps.
    ChangedSinceIndexed,
};

struct RenameRefusal {
    RenameRefusalKind kind = RenameRefusalKind::NewName;
    std::string message;
    friend bool operator==(const RenameRefusal&, const RenameRefusal&) = default;
};

// Renames `key` to `new_msgid` (the message text itself). `shown_name` is
// the name as the user typed it, quoted in refusals. Refused with a message:
// an empty msgid (that is the catalog header's); a message with the new id
// and the same context already in a catalog or any template; a call site using
// the new id with that context; a catalog whose entry, read from its text
// now, no longer is the entry the index holds, or whose text could not be
// read (nothing is edited on lines that moved; the one ChangedSinceIndexed
// refusal); a trans block that cannot carry the new id as text, or that,
// extracted again with its new body, would read another id (white space
// other than single spaces between words is read collapsed); a call
// site inside an f-string's replacement field where no string literal can
// hold the new id (features/rename/field_literal.h), named by its file and
// 1-based line. A call site in a field keeps its literal's quotes when they
// can hold the new id there, else takes others that can.
Result<std::vector<DocumentEdits>, RenameRefusal> rename_msgid(const CatalogKey& key, const std::string& new_msgid,
                                                               const std::string& shown_name, const CatalogIndex& index,
                                                               const CatalogTexts& catalog_texts,
                                                               std::span<const SourceDocument> sources);

}  // namespace vorlane
