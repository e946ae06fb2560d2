#pragma once
// Checks of one catalog entry's translation against its source texts: the
// placeholders of every form, then twelve text comparisons between the first
// non-empty form and its English text.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "catalog/plural_forms.h"
#include "features/diagnostics/diagnostic.h"

namespace vorlane {

struct CatalogEntry;

// Placeholder styles, checked in this order.
enum class PlaceholderStyle { Printf, Brace };

// "printf" or "brace", as inserted into the messages.
std::string_view placeholder_style_label(PlaceholderStyle style);

// The characters that end a sentence: ! . : ; ? and their fullwidth forms
// (not the fullwidth full stop), and the ideographic full stop.
inline constexpr std::array<char32_t, 10> END_PUNCTUATION = {
    U'!', U'.', U':', U';', U'?', U'\uFF01', U'\uFF1A', U'\uFF1B', U'\uFF1F', U'\u3002',
};

// The text without its commas, read as a decimal floating-point number (the
// nearest double; too large gives infinity). None when it is not a number.
std::optional<double> parse_grouped_number(std::string_view text);

// The findings for one translated entry, all at the entry's line: per form
// po/format-mismatch and po/extra-variable (printf, then brace), then
// po/unchanged ... po/number-mismatch comparing the first non-empty form with
// an English text. Each form is held to the English text that serves the same
// counts (`sources`, from the catalog's header): the msgid for the form of
// n = 1 alone, msgid_plural for every other form. A form must hold that
// text's placeholders, except that a form the rule chooses for a single count
// may leave out named printf and brace placeholders (and the count it then
// writes in digits is not compared as a number); no form may hold a
// placeholder that neither the msgid nor msgid_plural holds.
std::vector<Diagnostic> check_translation(const CatalogEntry& entry, const PluralSources& sources);

}  // namespace vorlane
