/*
 * Orders one message's entries for display and prepares the text each row shows. Both orderings
 * copy pointers into the caller's span, so the rows stay valid only while those entries do, and
 * then sort them stably with sort_rows.
 */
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

// A stable sort; a key has a few dozen entries at most, which an insertion
// sort orders without the buffer std::stable_sort allocates.
template <typename Less>
void sort_rows(std::vector<const CatalogEntry*>& rows, Less less) {
    // Above 64 rows, std::stable_sort takes over from the insertion sort.
    if (rows.size() > 64) {
        std::stable_sort(rows.begin(), rows.end(), less);
        return;
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const CatalogEntry* row = rows[i];
        std::size_t j = i;
        // A row moves only past rows strictly greater than it, so equal rows keep their order. For
        // example, locales [fr, de, fr2] with fr equal to fr2 become de, fr, fr2.
        for (; j > 0 && less(row, rows[j - 1]); --j) rows[j] = rows[j - 1];
        rows[j] = row;
    }
}

}  // namespace

std::vector<const CatalogEntry*> rows_by_locale_and_domain(std::span<const CatalogEntry> entries) {
    std::vector<const CatalogEntry*> rows = pointers_to(entries);
    sort_rows(rows, [](const CatalogEntry* a, const CatalogEntry* b) {
        // A single three-way compare settles the locale; the domain is compared only when the
        // locales are equal.
        if (const int c = a->locale.compare(b->locale); c != 0) return c < 0;
        return a->domain < b->domain;
    });
    return rows;
}

std::vector<const CatalogEntry*> rows_by_locale(std::span<const CatalogEntry> entries) {
    std::vector<const CatalogEntry*> rows = pointers_to(entries);
    sort_rows(rows, [](const CatalogEntry* a, const CatalogEntry* b) { return a->locale < b->locale; });
    return rows;
}

std::optional<std::string_view> first_nonempty_form(const CatalogEntry& entry) {
    for (const std::string& form : entry.msgstr) {
        if (!form.empty()) return std::string_view(form);
    }
    return std::nullopt;
}

std::string cut_to_chars(std::string_view text, std::size_t max_chars, std::string_view marker) {
    std::size_t chars = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        // The check runs before the next character is consumed, so text with exactly max_chars
        // characters leaves the loop and is returned unchanged. For example, "aéb" with max_chars
        // 2 and marker "…" gives "aé…".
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
