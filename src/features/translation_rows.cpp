#include "features/translation_rows.h"

#include <algorithm>

#include "util/utf8.h"

namespace vorlane {

namespace {

std::vector<const CatalogEntry*> pointers_to(std::span<const CatalogEntry> entries) {
    std::vector<const CatalogEntry*> rows;
    rows.reserve(entries.size());
    for (const CatalogEntry& entry : entries) rows.push_back(&entry);
    return rows;
}

}  // namespace

std::vector<const CatalogEntry*> rows_by_locale_and_domain(std::span<const CatalogEntry> entries) {
    std::vector<const CatalogEntry*> rows = pointers_to(entries);
    std::stable_sort(rows.begin(), rows.end(), [](const CatalogEntry* a, const CatalogEntry* b) {
        if (a->locale != b->locale) return a->locale < b->locale;
        return a->domain < b->domain;
    });
    return rows;
}

std::vector<const CatalogEntry*> rows_by_locale(std::span<const CatalogEntry> entries) {
    std::vector<const CatalogEntry*> rows = pointers_to(entries);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CatalogEntry* a, const CatalogEntry* b) { return a->locale < b->locale; });
    return rows;
}

std::optional<std::string_view> first_nonempty_form(const CatalogEntry& entry) {
    for (const std::string& form : entry.msgstr) {
        if (!form.empty()) return std::string_view(form);
    }
    return std::nullopt;
}

bool all_forms_empty(const CatalogEntry& entry) { return !first_nonempty_form(entry).has_value(); }

std::string cut_to_chars(std::string_view text, std::size_t max_chars, std::string_view marker) {
    std::size_t chars = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (chars == max_chars) {
            std::string cut(text.substr(0, offset));
            cut += marker;
            return cut;
        }
        offset += decode_utf8_at(text, offset).byte_length;
        ++chars;
    }
    return std::string(text);
}

}  // namespace vorlane
