#pragma once
// Inlay hints: after each gettext call, the message's translation in one
// locale, " = " followed by the text.
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "extract/extracted_call.h"
#include "util/byte_range.h"

namespace vorlane {

// Translations longer than this many characters are cut and end in "…".
inline constexpr std::size_t kInlayHintMaxChars = 40;

struct InlayHintLabel {
    BytePosition position;  // the end of the call's whole range
    std::string label;
    friend bool operator==(const InlayHintLabel&, const InlayHintLabel&) = default;
};

// The configured locale when set, else the least locale of the index (bytes);
// none when neither exists.
std::optional<std::string> inlay_hint_locale(const std::optional<std::string>& configured, const CatalogIndex& index);

// The label of one call: " = " and its first form, cut to 40 characters, or
// "(untranslated)", then " (fuzzy)" for a fuzzy entry; taken from the first
// live entry of `locale`. None without a msgid or without such an entry.
std::optional<std::string> inlay_hint_label(const CatalogIndex& index, const std::string& locale,
                                            const ExtractedCall& call);

// The hints of the calls whose whole range touches `requested` (both ends
// inclusive), in document order.
std::vector<InlayHintLabel> inlay_hints_in_range(const std::vector<ExtractedCall>& calls, const ByteRange& requested,
                                                 const CatalogIndex& index, const std::string& locale);

}  // namespace vorlane
