/*
 * Splits a catalog text into per-line views and keeps each line's exact break bytes beside them.
 * Its lookups accept any index, so edit builders can read past the end and still pick a break for
 * inserted lines.
 */
#include "features/catalog_text/catalog_lines.h"

namespace vorlane {

std::string_view CatalogLines::line(std::uint32_t index) const {
    return index < content.size() ? content[index] : std::string_view();
}

std::uint32_t CatalogLines::length(std::uint32_t index) const { return static_cast<std::uint32_t>(line(index).size()); }

std::string_view CatalogLines::break_of(std::uint32_t index) const {
    if (index < breaks.size() && !breaks[index].empty()) return breaks[index];
    return default_break;
}

CatalogLines split_catalog_lines(std::string_view text) {
    CatalogLines lines;
    bool first_break = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.content.push_back(text.substr(pos));
            // A last line without an LF gets an empty break, which break_of replaces with
            // default_break.
            lines.breaks.emplace_back();
            break;
        }
        std::size_t end = nl;
        // The end > pos check keeps the look-back inside this line, so an empty line, or one at
        // offset 0, never reads before its own start.
        if (end > pos && text[end - 1] == '\r') --end;
        lines.content.push_back(text.substr(pos, end - pos));
        lines.breaks.push_back(text.substr(end, nl + 1 - end));
        if (first_break) {
            lines.default_break = lines.breaks.back();
            first_break = false;
        }
        pos = nl + 1;
    }
    return lines;
}

}  // namespace vorlane
