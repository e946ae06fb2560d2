/*
 * Checks the entries of one catalog file. catalog_diagnostics reads the header once, taking its
 * text, nplurals and plural sources, and reports at most one header finding. It then walks the
 * entries in file order, keeping the first entry of each non-obsolete key in a hash map to report
 * later duplicates. Each entry with a non-empty msgid runs the obsolete, missing, fuzzy, blank,
 * plural-count and same-plurals rules, followed by check_translation. header_nplurals parses the
 * plural count with a guard against overflow.
 */
#include "features/diagnostics/catalog_rules.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "catalog/catalog_entry.h"
#include "catalog/catalog_header.h"
#include "catalog/catalog_index.h"
#include "catalog/plural_forms.h"
#include "features/diagnostics/rule_support.h"
#include "features/diagnostics/translation_checks.h"
#include "util/lines.h"
#include "util/unicode.h"

namespace vorlane {

namespace {

// The view points into the entry's strings; the map that holds it lives only within one
// catalog_diagnostics call, while the entries outlive it.
CatalogKeyView key_view(const CatalogEntry& entry) {
    return CatalogKeyView{entry.msgid, entry.msgctxt ? std::optional<std::string_view>(*entry.msgctxt) : std::nullopt};
}

// At most one finding about the header, or none when it is fine.
std::optional<Diagnostic> header_diagnostic(const CatalogEntry* header, const std::string& header_text,
                                            bool has_plural_entries) {
    // All three header findings share this code and differ only in message. The first failing
    // check wins: no header, then no charset, then no Plural-Forms.
    const DiagnosticCodeInfo& info = rules::code_info("po/header-missing");
    if (header == nullptr) {
        return make_diagnostic(ByteRange{}, info.code, info.severity, kHeaderMissingNoHeaderMessage);
    }
    const ByteRange range = entry_line_range(header->line);
    // Lowered so that "Content-Type" and "content-type" both match. The two substrings may stand
    // anywhere in the header, not only on one line.
    const std::string lowered = ascii_lower(header_text);
    if (lowered.find("content-type") == std::string::npos || lowered.find("charset=") == std::string::npos) {
        return make_diagnostic(range, info.code, info.severity, kHeaderMissingNoCharsetMessage);
    }
    // Templates as extracted carry no Plural-Forms: only catalogs need one.
    const bool is_template = header->locale.empty();
    if (has_plural_entries && !is_template && lowered.find("plural-forms") == std::string::npos) {
        return make_diagnostic(range, info.code, info.severity, kHeaderMissingNoPluralFormsMessage);
    }
    return std::nullopt;
}

// The message names the msgid and the first occurrence's line; the related item points at that
// line in the same document.
Diagnostic duplicate_diagnostic(const CatalogEntry& entry, const CatalogEntry& first, std::string_view uri) {
    Diagnostic diagnostic = rules::formatted_code_diagnostic(entry_line_range(entry.line), "po/duplicate-id",
                                                             rules::message_value(entry.msgid), first.line);
    DiagnosticRelatedInformation related;
    related.location = ByteLocation{std::string(uri), entry_line_range(first.line)};
    related.message = fmt::format(fmt::runtime(kDuplicateIdRelatedMessage), first.line);
    diagnostic.related_information = std::vector<DiagnosticRelatedInformation>{std::move(related)};
    return diagnostic;
}

}  // namespace

std::optional<std::uint64_t> header_nplurals(std::string_view header_text) {
    // Only the first line mentioning "Plural-Forms" is read; every path inside the loop returns.
    for (std::string_view line : split_lines_lf(header_text)) {
        if (line.find("Plural-Forms") == std::string_view::npos) continue;
        const std::size_t key = line.find("nplurals=");
        if (key == std::string_view::npos) return std::nullopt;
        // 9 is the length of "nplurals=". For "Plural-Forms: nplurals=2; plural=(n != 1);" the
        // rest starts "2;", so one digit is read and the result is 2.
        const std::string_view rest = trim_unicode_start(line.substr(key + 9));
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits == 0) return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const std::uint64_t digit = static_cast<std::uint64_t>(rest[i] - '0');
            // value * 10 + digit fits exactly when value is at most (UINT64_MAX - digit) / 10 in
            // integer division, so "18446744073709551616" gives none instead of wrapping.
            if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
            value = value * 10 + digit;
        }
        return value;
    }
    return std::nullopt;
}

std::vector<Diagnostic> catalog_diagnostics(std::span<const CatalogEntry* const> entries, std::string_view uri,
                                            const CatalogIndex& index) {
    std::vector<Diagnostic> out;
    // An empty file has no header, yet it yields no header finding either.
    if (entries.empty()) return out;

    const CatalogEntry* header = catalog_header(entries);
    const std::string header_text = header != nullptr ? catalog_header_text(*header) : std::string();
    const std::optional<std::uint64_t> nplurals =
        header != nullptr ? header_nplurals(header_text) : std::optional<std::uint64_t>();
    // Once per catalog: which source text each plural form translates.
    const PluralSources plural_sources = PluralSources::from_header(header_text);
    // Obsolete plural entries do not make Plural-Forms required.
    const bool has_plural_entries = std::any_of(entries.begin(), entries.end(), [](const CatalogEntry* entry) {
        return !entry->obsolete && entry->msgid_plural.has_value();
    });
    if (auto diagnostic = header_diagnostic(header, header_text, has_plural_entries)) {
        out.push_back(std::move(*diagnostic));
    }

    // Without templates, absence from them cannot be judged, so po/obsolete never fires.
    const bool project_has_templates = !index.templates.empty();
    std::unordered_map<CatalogKeyView, const CatalogEntry*, CatalogKeyHash, CatalogKeyEqual> first_seen;
    first_seen.reserve(entries.size());
    for (const CatalogEntry* entry_pointer : entries) {
        const CatalogEntry& entry = *entry_pointer;
        const ByteRange range = entry_line_range(entry.line);

        if (!entry.obsolete) {
            // Every later occurrence of a key is a duplicate of its first; an
            // entry on the first one's own line is that occurrence itself.
            auto [it, inserted] = first_seen.try_emplace(key_view(entry), &entry);
            const CatalogEntry& first = *it->second;
            if (!inserted && (entry.line == 0 || entry.line != first.line)) {
                out.push_back(duplicate_diagnostic(entry, first, uri));
            }
        }
        // The header's empty msgid takes part in the duplicate check above but in no other rule.
        if (entry.msgid.empty()) continue;

        if (entry.obsolete) {
            // An obsolete entry gets at most this finding; no other rule looks at it.
            if (project_has_templates && !index.has_template_entry(entry.key())) {
                out.push_back(
                    rules::formatted_code_diagnostic(range, "po/obsolete", rules::message_value(entry.msgid)));
            }
            continue;
        }

        const bool untranslated = entry.all_forms_empty();
        // Templates, with an empty locale, are untranslated by nature; a fuzzy empty entry gets
        // po/fuzzy instead of this finding.
        if (untranslated && !entry.fuzzy && !entry.locale.empty()) {
            out.push_back(
                rules::formatted_code_diagnostic(range, "po/missing-translation", rules::message_value(entry.msgid)));
        }
        if (entry.fuzzy) out.push_back(rules::code_diagnostic(range, "po/fuzzy"));
        if (untranslated) continue;

        const std::vector<std::string>& forms = entry.msgstr;
        if (std::any_of(forms.begin(), forms.end(),
                        [](const std::string& form) { return !form.empty() && trim_unicode(form).empty(); })) {
            out.push_back(rules::code_diagnostic(range, "po/blank"));
        }
        // Only plural entries are counted; with nplurals=3 and two forms the message reads
        // "expected 3 plural form(s) (nplurals=3), found 2".
        if (nplurals && entry.msgid_plural && forms.size() != *nplurals) {
            out.push_back(
                rules::formatted_code_diagnostic(range, "po/plural-count", *nplurals, *nplurals, forms.size()));
        }
        // Needs at least two forms, the first non-empty, and all equal to it; {"Dateien",
        // "Dateien"} is an example.
        if (forms.size() > 1 && !forms[0].empty() &&
            std::all_of(forms.begin(), forms.end(), [&](const std::string& form) { return form == forms[0]; })) {
            out.push_back(rules::code_diagnostic(range, "po/same-plurals"));
        }
        // Appended last, so each entry's translation checks follow its own rule findings.
        std::vector<Diagnostic> checks = check_translation(entry, plural_sources);
        std::move(checks.begin(), checks.end(), std::back_inserter(out));
    }
    return out;
}

}  // namespace vorlane
