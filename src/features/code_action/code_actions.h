#pragma once
// The code actions of a catalog document: quick fixes for the entry at the
// start of the requested range, the bulk copy over the selected untranslated
// entries, and the pybabel commands. Edits count lines of the catalog text
// and UTF-8 bytes of a line; the server converts them for the editor.
//
// The entry records come from the last index build, which can lag behind the
// editor's text. An action is offered for an entry only while its block in
// the text still holds the entry's context, msgid and plural, so a stale
// record never makes an action rewrite another message.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog_entry.h"
#include "features/catalog_text/catalog_lines.h"
#include "util/byte_range.h"
#include "util/po_edit.h"

namespace vorlane {

enum class CodeActionKind { QuickFix, Source };

struct CatalogCodeAction {
    std::string title;
    CodeActionKind kind = CodeActionKind::QuickFix;
    std::vector<ByteTextEdit> edits;  // all in the one document
    std::optional<std::string> command;  // set for the pybabel actions, which carry no edit

    friend bool operator==(const CatalogCodeAction&, const CatalogCodeAction&) = default;
};

struct CatalogActionRequest {
    std::uint32_t start_line = 0;
    std::uint32_t end_line = 0;
    // The codes of the request's diagnostics in order; none for a diagnostic
    // without a text code.
    std::vector<std::optional<std::string>> diagnostic_codes;
};

// The fixes of the entry at the start line, then the bulk copy, in that order.
// `entries` are the catalog file's records (header included).
std::vector<CatalogCodeAction> compute_po_code_actions(const CatalogActionRequest& request, std::string_view text,
                                                       const std::vector<const CatalogEntry*>& entries);

// "Update from template" and "Compile catalog" when the project has locale
// directories; nothing otherwise.
std::vector<CatalogCodeAction> make_command_actions(bool has_locale_dirs);

// "Extract messages", offered in babel.cfg and pyproject.toml.
CatalogCodeAction make_extract_action();

}  // namespace vorlane
