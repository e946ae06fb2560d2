#include "features/catalog_text/block_text.h"

#include <string_view>

#include "catalog/loader.h"
#include "util/unicode.h"

namespace vorlane {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// One string literal filling the whole (blank-trimmed) text, with the escapes
// every PO reader knows; its value, or none.
std::optional<std::string> read_literal(std::string_view text) {
    text = trim_blanks(text);
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    std::string_view body = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '"') return std::nullopt;
        if (body[i] != '\\') continue;
        if (i + 1 >= body.size()) return std::nullopt;  // the backslash escapes the closing quote
        char escaped = body[++i];
        if (escaped != '\\' && escaped != '"' && escaped != 'n' && escaped != 'r' && escaped != 't') {
            return std::nullopt;
        }
    }
    return unescape_po_string(text);
}

bool is_continuation(std::string_view line) { return !line.empty() && line.front() == '"'; }

// Reads the string that starts after `keyword` on line `at` and its
// continuation lines, which must end exactly before line `next`.
std::optional<std::string> read_string(const CatalogLines& lines, std::uint32_t at, std::uint32_t next,
                                       std::string_view keyword) {
    std::string_view line = lines.line(at);
    if (at >= next || !starts_with(line, keyword)) return std::nullopt;
    auto value = read_literal(line.substr(keyword.size()));
    if (!value) return std::nullopt;
    for (std::uint32_t i = at + 1; i < next; ++i) {
        if (!is_continuation(lines.line(i))) return std::nullopt;
        auto part = read_literal(lines.line(i));
        if (!part) return std::nullopt;
        *value += *part;
    }
    return value;
}

// The keyword of a msgstr line: "msgstr " or "msgstr[N] ", N decimal; the
// index (none for plain "msgstr") and the keyword's length.
struct MsgstrKeyword {
    std::optional<std::uint64_t> index;
    std::size_t length = 0;
};

std::optional<MsgstrKeyword> msgstr_keyword(std::string_view line) {
    if (!starts_with(line, "msgstr")) return std::nullopt;
    std::size_t at = 6;
    MsgstrKeyword keyword;
    if (at < line.size() && line[at] == '[') {
        ++at;
        std::uint64_t index = 0;
        std::size_t digits = 0;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9' && digits < 9) {
            index = index * 10 + static_cast<std::uint64_t>(line[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || at >= line.size() || line[at] != ']') return std::nullopt;
        ++at;
        keyword.index = index;
    }
    if (at >= line.size() || !is_blank(line[at])) return std::nullopt;
    keyword.length = at;
    return keyword;
}

std::optional<std::string> non_empty(std::optional<std::string> value) {
    if (value && value->empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<BlockStrings> read_block_strings(const CatalogLines& lines, const PoBlock& block) {
    const std::uint32_t last = block.msgstr_last_line;
    if (last >= lines.size() || block.msgstr_first_line > last || block.msgid_line >= block.msgstr_first_line) {
        return std::nullopt;
    }
    // A PO reader also takes a msgctxt line above the msgid as the entry's
    // context when it is indented or blank lines stand between (its string
    // lines too), where the block scan, which wants the keyword in column 0
    // right above, sees none: a new flags line put above the msgid would then
    // stand inside the entry.
    if (!block.msgctxt_line) {
        std::uint32_t above = block.msgid_line;
        while (above > 0) {
            const std::string_view line = trim_unicode(lines.line(above - 1));
            if (!line.empty() && !is_continuation(line)) break;
            --above;
        }
        if (above > 0 && starts_with(trim_unicode(lines.line(above - 1)), "msgctxt")) return std::nullopt;
    }
    BlockStrings strings;
    if (block.msgctxt_line) {
        auto context = read_string(lines, *block.msgctxt_line, block.msgid_line, "msgctxt ");
        if (!context) return std::nullopt;
        strings.msgctxt = non_empty(std::move(context));
    }
    const std::uint32_t after_msgid = block.plural_line.value_or(block.msgstr_first_line);
    auto msgid = read_string(lines, block.msgid_line, after_msgid, "msgid ");
    if (!msgid) return std::nullopt;
    strings.msgid = std::move(*msgid);
    if (block.has_plural) {
        if (!block.plural_line) return std::nullopt;
        auto plural = read_string(lines, *block.plural_line, block.msgstr_first_line, "msgid_plural ");
        if (!plural) return std::nullopt;
        strings.msgid_plural = std::move(*plural);
    }

    std::uint32_t at = block.msgstr_first_line;
    while (at <= last) {
        auto keyword = msgstr_keyword(lines.line(at));
        if (!keyword) return std::nullopt;
        // A plural entry numbers its forms from 0 without gaps; a singular
        // entry has exactly one unnumbered form.
        if (block.has_plural ? keyword->index != strings.msgstr.size()
                             : (keyword->index.has_value() || !strings.msgstr.empty())) {
            return std::nullopt;
        }
        std::uint32_t next = at + 1;
        while (next <= last && is_continuation(lines.line(next))) ++next;
        std::string_view line = lines.line(at);
        auto value = read_string(lines, at, next, line.substr(0, keyword->length));
        if (!value) return std::nullopt;
        strings.msgstr.push_back(std::move(*value));
        at = next;
    }
    if (strings.msgstr.size() != block.msgstr_count) return std::nullopt;

    // A PO reader takes indented string and msgstr lines as part of the entry,
    // and goes on past blank lines, where the block scan stops; edits ending
    // at the run would split such lines off.
    for (std::uint32_t i = last + 1; i < lines.size(); ++i) {
        std::string_view after = trim_unicode(lines.line(i));
        if (after.empty()) continue;
        if (is_continuation(after) || starts_with(after, "msgstr")) return std::nullopt;
        break;
    }
    return strings;
}

bool block_holds_message(const CatalogLines& lines, const PoBlock& block, const CatalogEntry& entry) {
    const std::optional<BlockStrings> strings = read_block_strings(lines, block);
    return strings && strings->msgid == entry.msgid && strings->msgctxt == entry.msgctxt &&
           strings->msgid_plural == entry.msgid_plural;
}

bool block_agrees_with_entry(const CatalogLines& lines, const PoBlock& block, const CatalogEntry& entry) {
    if (entry.msgid.empty() || entry.obsolete) return false;
    auto strings = read_block_strings(lines, block);
    if (!strings) return false;
    return strings->msgid == entry.msgid && strings->msgctxt == entry.msgctxt &&
           strings->msgid_plural == entry.msgid_plural && strings->msgstr == entry.msgstr;
}

RepeatedKeys::RepeatedKeys(const CatalogLines& lines, const std::vector<PoBlock>& blocks,
                           const std::vector<const CatalogEntry*>& entries) {
    for (const PoBlock& block : blocks) {
        auto strings = read_block_strings(lines, block);
        if (strings && !strings->msgid.empty()) {
            ++block_counts_[CatalogKey{std::move(strings->msgid), std::move(strings->msgctxt)}];
        }
    }
    for (const CatalogEntry* entry : entries) {
        if (!entry->obsolete && !entry->msgid.empty()) ++entry_counts_[entry->key()];
    }
}

bool RepeatedKeys::contains(const CatalogEntry& entry) const {
    const CatalogKey key = entry.key();
    auto in = [&](const Counts& counts) {
        auto found = counts.find(key);
        return found != counts.end() && found->second > 1;
    };
    return in(block_counts_) || in(entry_counts_);
}

}  // namespace vorlane
