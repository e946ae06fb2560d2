/*
 * Picks one locale, then labels each call in a requested range with that locale's translation from
 * the index. inlay_hints_in_range calls inlay_hint_label for each call with a msgid. That function
 * scans the index's entries for the call's key and uses the first live entry of the locale.
 */
#include "features/inlay_hint.h"

#include "features/translation_rows.h"

namespace vorlane {

std::optional<std::string> inlay_hint_locale(const std::optional<std::string>& configured, const CatalogIndex& index) {
    if (configured) return configured;
    if (index.locales.empty()) return std::nullopt;
    return *index.locales.begin();
}

std::optional<std::string> inlay_hint_label(const CatalogIndex& index, const std::string& locale,
                                            const ExtractedCall& call) {
    if (!call.msgid) return std::nullopt;
    for (const CatalogEntry& entry : index.get(CatalogKey{*call.msgid, call.msgctxt})) {
        // Other locales and obsolete entries are passed over; a later entry that matches is still
        // found.
        if (entry.locale != locale || entry.obsolete) continue;
        std::string label = " = ";
        if (entry.all_forms_empty()) {
            label += "(untranslated)";
        } else {
            // The first form, not the first non-empty one: a plural whose
            // singular is empty shows an empty text.
            label += cut_to_chars(entry.msgstr.front(), kInlayHintMaxChars, "\u2026");
        }
        if (entry.fuzzy) label += " (fuzzy)";
        return label;
    }
    return std::nullopt;
}

std::vector<InlayHintLabel> inlay_hints_in_range(const std::vector<ExtractedCall>& calls, const ByteRange& requested,
                                                 const CatalogIndex& index, const std::string& locale) {
    std::vector<InlayHintLabel> hints;
    for (const ExtractedCall& call : calls) {
        if (!call.msgid) continue;
        // Both comparisons are inclusive, so a call that ends exactly at requested.start, or
        // starts exactly at requested.end, still gets a hint.
        if (call.range.start > requested.end || call.range.end < requested.start) continue;
        // A call with no label adds no hint; the hint sits at the end of the call's whole range.
        if (auto label = inlay_hint_label(index, locale, call)) hints.push_back(InlayHintLabel{call.range.end, *label});
    }
    return hints;
}

}  // namespace vorlane
