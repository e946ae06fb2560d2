#include "catalog/loader.h"

#include <fmt/format.h>

#include <cstring>
#include <span>
#include <unordered_set>
#include <utility>

#include "catalog/discovery.h"
#include "util/file_io.h"
#include "util/path_key.h"
#include "util/unicode.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// The header put in front of a catalog that has none (61 bytes).
constexpr std::string_view kSyntheticHeader =
    "msgid \"\"\n"
    "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\n";
constexpr std::uint32_t kSyntheticHeaderLines = 3;

constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading Unicode white space removed; the ASCII case without decoding.
std::string_view trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_ascii_space(s[i])) ++i;
    if (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80) return trim_unicode_start(s.substr(i));
    return s.substr(i);
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// Lines split at LF, one CR before the LF removed, numbered from 1; a final
// LF opens no further line.
class LineReader {
public:
    explicit LineReader(std::string_view text, std::size_t from = 0, std::uint32_t lines_before = 0)
        : text_(text), pos_(from), number_(lines_before) {}

    bool at_end() const { return pos_ >= text_.size(); }
    std::uint32_t number() const { return number_; }  // of the line last read

    // The next line, left-trimmed.
    std::string_view next() {
        std::size_t end = find_end();
        std::string_view line = text_.substr(pos_, end - pos_);
        pos_ = end < text_.size() ? end + 1 : text_.size();
        ++number_;
        if (!line.empty() && line.back() == '\r' && end < text_.size()) line.remove_suffix(1);
        return trim_start(line);
    }

    // The next line, left-trimmed, without consuming it; empty at the end.
    std::string_view peek() const {
        if (at_end()) return {};
        std::size_t end = find_end();
        std::string_view line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r' && end < text_.size()) line.remove_suffix(1);
        return trim_start(line);
    }

private:
    std::size_t find_end() const {
        const void* nl = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
        return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data()) : text_.size();
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint32_t number_ = 0;
};

// Appends the value of one quoted string (see unescape_po_string).
void append_unescaped(std::string_view s, std::string& out) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_ascii_space(s[b])) ++b;
    while (e > b && is_ascii_space(s[e - 1])) --e;
    s = s.substr(b, e - b);
    if ((!s.empty() && static_cast<unsigned char>(s.front()) >= 0x80) ||
        (!s.empty() && static_cast<unsigned char>(s.back()) >= 0x80)) {
        s = trim_unicode(s);
    }
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return;
    s = s.substr(1, s.size() - 2);
    std::size_t i = 0;
    while (i < s.size()) {
        const void* bs = std::memchr(s.data() + i, '\\', s.size() - i);
        std::size_t stop = bs ? static_cast<std::size_t>(static_cast<const char*>(bs) - s.data()) : s.size();
        out.append(s.data() + i, stop - i);
        if (stop >= s.size()) break;
        if (stop + 1 >= s.size()) {  // a backslash right before the closing quote
            out.push_back('\\');
            break;
        }
        char c = s[stop + 1];
        switch (c) {
            case '\\': out.push_back('\\'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case '"': out.push_back('"'); break;
            default:
                out.push_back('\\');
                out.push_back(c);
                break;
        }
        i = stop + 2;
    }
}

// Appends the continuation lines (left-trimmed text starting with a quote)
// that follow the line just read.
void append_continuations(LineReader& reader, std::string& out) {
    while (!reader.at_end()) {
        std::string_view next = reader.peek();
        if (next.empty() || next.front() != '"') return;
        append_unescaped(reader.next(), out);
    }
}

std::optional<std::string_view> as_view(const std::optional<std::string>& s) {
    if (s) return std::string_view(*s);
    return std::nullopt;
}

// What one pass over the raw text knows about a key: the line of its first
// msgid (as the line map counts it; 0 when the line map lacks the key),
// whether the occurrence scan, which skips obsolete blocks, saw it, and the
// lines on which it saw it again, in order.
struct KeyLines {
    std::uint32_t first = 0;
    std::vector<std::uint32_t> later_occurrences;
    bool occurred = false;
};
using KeyLineTable = std::unordered_map<CatalogKey, KeyLines, CatalogKeyHash, CatalogKeyEqual>;

KeyLines& lines_of(KeyLineTable& table, const std::string& msgid, std::optional<std::string>& context) {
    auto found = table.find(CatalogKeyView{msgid, as_view(context)});
    if (found != table.end()) return found->second;
    return table.emplace(CatalogKey{msgid, std::move(context)}, KeyLines{}).first->second;
}

// The line map and the occurrence scan in one pass. Both keep a pending
// context; the occurrence scan also skips obsolete blocks (a "#~" line up to
// the next empty line). Continuation lines are consumed alike by both: inside
// a block they are skipped lines anyway.
KeyLineTable scan_key_lines(std::string_view text) {
    KeyLineTable table;
    table.reserve(text.size() / 160 + 8);
    LineReader reader(text);
    std::optional<std::string> line_map_context;
    std::optional<std::string> occurrence_context;
    std::string value;
    bool in_obsolete_block = false;
    while (!reader.at_end()) {
        std::string_view line = reader.next();
        const std::uint32_t number = reader.number();
        if (line.empty()) {
            line_map_context.reset();
            occurrence_context.reset();
            in_obsolete_block = false;
            continue;
        }
        if (!in_obsolete_block && starts_with(line, "#~")) in_obsolete_block = true;
        const bool occurrence_sees = !in_obsolete_block;
        if (starts_with(line, "msgctxt ")) {
            value.clear();
            append_unescaped(line.substr(8), value);
            append_continuations(reader, value);
            std::optional<std::string> context;
            if (!value.empty()) context = value;
            if (occurrence_sees) occurrence_context = context;
            line_map_context = std::move(context);
            continue;
        }
        if (!starts_with(line, "msgid ")) continue;
        std::string_view rest = line;
        while (starts_with(rest, "msgid ")) rest.remove_prefix(6);
        rest = trim_start(rest);
        value.clear();
        append_unescaped(rest, value);
        append_continuations(reader, value);
        std::optional<std::string> context = std::move(line_map_context);
        line_map_context.reset();
        std::optional<std::string> seen_context;
        if (occurrence_sees) {
            seen_context = std::move(occurrence_context);
            occurrence_context.reset();
        }
        if (value.empty()) continue;
        const bool same_key = occurrence_sees && seen_context == context;
        KeyLines& lines = lines_of(table, value, context);
        if (lines.first == 0) lines.first = number;
        if (!occurrence_sees) continue;
        KeyLines& seen = same_key ? lines : lines_of(table, value, seen_context);
        if (!seen.occurred) {
            seen.occurred = true;
        } else {
            seen.later_occurrences.push_back(number);
        }
    }
    return table;
}

// The header's msgstr as found in the raw text, when the first entry is one.
std::optional<std::string> raw_header(std::string_view text) {
    LineReader reader(text);
    auto next_significant = [&]() -> std::optional<std::string_view> {
        while (!reader.at_end()) {
            std::string_view line = reader.next();
            if (line.empty() || line.front() == '#') continue;
            return line;
        }
        return std::nullopt;
    };
    auto id_line = next_significant();
    if (!id_line || !starts_with(*id_line, "msgid \"\"")) return std::nullopt;
    // The whole msgid must be empty, not only its first string.
    std::string id;
    append_unescaped(id_line->substr(6), id);
    append_continuations(reader, id);
    if (!id.empty()) return std::nullopt;
    auto str_line = next_significant();
    if (!str_line || !starts_with(*str_line, "msgstr")) return std::nullopt;
    std::string value;
    append_unescaped(trim_start(str_line->substr(6)), value);
    append_continuations(reader, value);
    if (value.empty()) return std::nullopt;
    return value;
}

// `from` is the byte offset of a line start and `from_line` that line's number
// less one: no line before it starts with "#~".
void append_obsolete(std::string_view text, std::size_t from, std::uint32_t from_line, const SharedPath& path,
                     std::string_view locale, std::string_view domain, std::vector<CatalogEntry>& out) {
    LineReader reader(text, from, from_line);
    while (!reader.at_end()) {
        std::string_view line = reader.next();
        std::string_view value;
        if (starts_with(line, "#~ msgid ")) {
            value = line.substr(9);
        } else if (starts_with(line, "#~msgid ")) {
            value = line.substr(8);
        } else {
            continue;
        }
        std::uint32_t number = reader.number();
        value = trim_start(value);
        if (starts_with(value, "\"\"")) continue;
        std::string id;
        append_unescaped(value, id);
        while (!reader.at_end()) {
            std::string_view next = reader.peek();
            if (!starts_with(next, "#~")) break;
            std::string_view after = next.substr(2);
            if (!(starts_with(after, "\"") || starts_with(after, " \""))) break;
            reader.next();
            std::string_view rest = next;
            while (starts_with(rest, "#~")) rest.remove_prefix(2);
            append_unescaped(trim_start(rest), id);
        }
        if (id.empty()) continue;
        CatalogEntry& entry = out.emplace_back();  // filled in place, not moved in
        entry.locale = locale;
        entry.domain = domain;
        entry.msgid = std::move(id);
        entry.msgstr.emplace_back();
        entry.path = path;
        entry.line = number;
        entry.obsolete = true;
    }
}

CatalogLoadError load_error(const std::filesystem::path& path, std::uint32_t line, std::string reason) {
    return CatalogLoadError{path.string(), line, std::move(reason)};
}

}  // namespace

std::string CatalogLoadError::cause() const { return PoParseError{line, reason}.text(); }

std::string CatalogLoadError::message() const { return fmt::format("{}: {}", path, cause()); }

std::string unescape_po_string(std::string_view quoted) {
    std::string out;
    append_unescaped(quoted, out);
    return out;
}

LineMap scan_po_entry_lines(std::string_view text) {
    KeyLineTable table = scan_key_lines(text);
    LineMap map;
    map.reserve(table.size());
    for (auto& [key, lines] : table) {
        if (lines.first != 0) map.emplace(key, lines.first);
    }
    return map;
}

LoadResult<PoCatalog> parse_po_text(std::string_view text, const std::filesystem::path& path) {
    using R = LoadResult<PoCatalog>;
    auto parsed = parse_po(text);
    if (parsed) return R::ok(std::move(*parsed));
    if (parsed.error().cause.find(kPoMetadataError) == std::string::npos) {
        return R::err(load_error(path, parsed.error().line, parsed.error().cause));
    }
    std::string with_header;
    with_header.reserve(kSyntheticHeader.size() + text.size());
    with_header.append(kSyntheticHeader);
    with_header.append(text);
    auto retried = parse_po(with_header, kSyntheticHeaderLines);
    if (retried) {
        // Offsets into `text`, not into the text with the header in front.
        std::size_t& offset = retried->first_obsolete_offset;
        offset = offset >= kSyntheticHeader.size() ? offset - kSyntheticHeader.size() : text.size();
        return R::ok(std::move(*retried));
    }
    return R::err(load_error(path, retried.error().line, retried.error().cause));
}

namespace {

// Where a message's msgid stands: the line of its first occurrence (0 when
// unknown) and those of its later occurrences.
struct MessageLines {
    std::uint32_t line = 0;
    std::span<const std::uint32_t> later;
};

// The keys (context and id) that more than one message of the parser has:
// the same id with and without a plural, or with two plural ids. The line
// scan, which reads no plural ids, cannot tell their occurrences apart. The
// keys are copies: the messages' texts move into the entries.
using SharedKeys = std::unordered_set<CatalogKey, CatalogKeyHash, CatalogKeyEqual>;

SharedKeys keys_of_several_messages(const PoCatalog& parsed) {
    std::unordered_map<CatalogKeyView, unsigned, CatalogKeyHash, CatalogKeyEqual> counts;
    for (const PoMessage& message : parsed.messages) {
        if (message.msgid.empty()) continue;
        ++counts[CatalogKeyView{
            message.msgid, message.msgctxt.empty() ? std::nullopt : std::optional<std::string_view>(message.msgctxt)}];
    }
    SharedKeys shared;
    for (const auto& [key, count] : counts) {
        if (count < 2) continue;
        shared.insert(
            CatalogKey{std::string(key.msgid), key.msgctxt ? std::optional<std::string>(*key.msgctxt) : std::nullopt});
    }
    return shared;
}

// Lines from the line scan's table; the parser's own for a key that several
// messages share, so that each message keeps its own occurrences.
MessageLines scanned_lines(const KeyLineTable& table, const SharedKeys& shared, const PoMessage& message,
                           const CatalogKeyView& key) {
    if (shared.contains(key)) return MessageLines{message.line, message.later_lines};
    auto lines = table.find(key);
    if (lines == table.end()) return MessageLines{};
    return MessageLines{lines->second.first, lines->second.later_occurrences};
}

// The entries of a parsed catalog; `lines_of_key` gives a key's MessageLines.
// A message written more than once gives one entry per occurrence, each at
// its own line, all with the content the parser kept (the last occurrence's).
template <typename LinesOfKey>
std::vector<CatalogEntry> build_entries(PoCatalog parsed, std::string_view text, const std::filesystem::path& path,
                                        std::string_view locale, std::string_view domain,
                                        const LinesOfKey& lines_of_key) {
    const SharedPath shared_path(path);
    std::vector<CatalogEntry> entries;
    // Room for the obsolete entries too, so that appending them does not
    // move every entry into a larger buffer.
    entries.reserve(parsed.messages.size() + 1 + parsed.obsolete_id_lines);

    if (auto header = raw_header(text)) {
        CatalogEntry entry;
        entry.locale = locale;
        entry.domain = domain;
        entry.msgstr.push_back(std::move(*header));
        entry.path = shared_path;
        entry.line = 1;
        entries.push_back(std::move(entry));
    }

    for (PoMessage& message : parsed.messages) {
        if (message.msgid.empty()) continue;
        CatalogEntry& entry = entries.emplace_back();  // filled in place, not moved in
        entry.locale = locale;
        entry.domain = domain;
        entry.msgid = std::move(message.msgid);
        if (!message.msgctxt.empty()) entry.msgctxt = std::move(message.msgctxt);
        if (message.has_plural) {
            entry.msgstr = std::move(message.msgstr_plural);
            entry.msgid_plural = std::move(message.msgid_plural);
        } else {
            entry.msgstr.push_back(std::move(message.msgstr));
        }
        entry.path = shared_path;
        for (const std::string& flag : message.flags) {
            if (flag == "fuzzy") entry.fuzzy = true;
        }
        const MessageLines lines = lines_of_key(message, CatalogKeyView{entry.msgid, as_view(entry.msgctxt)});
        entry.line = lines.line;
        const std::size_t first = entries.size() - 1;
        for (std::uint32_t later : lines.later) {
            if (later == lines.line) continue;
            CatalogEntry copy = entries[first];
            copy.line = later;
            entries.push_back(std::move(copy));
        }
    }

    const bool known_start = parsed.first_obsolete_offset <= text.size();
    append_obsolete(text, known_start ? parsed.first_obsolete_offset : 0,
                    known_start ? parsed.first_obsolete_line - (parsed.first_obsolete_line > 0 ? 1 : 0) : 0,
                    shared_path, locale, domain, entries);
    return entries;
}

}  // namespace

std::vector<CatalogEntry> build_catalog_from_po(PoCatalog parsed, const LineMap& line_map, std::string_view text,
                                                const std::filesystem::path& path, std::string_view locale,
                                                std::string_view domain) {
    const KeyLineTable table = scan_key_lines(text);
    const SharedKeys shared = keys_of_several_messages(parsed);
    // Obsolete entries looked for in the whole text.
    parsed.first_obsolete_offset = 0;
    parsed.first_obsolete_line = 0;
    return build_entries(
        std::move(parsed), text, path, locale, domain, [&](const PoMessage& message, const CatalogKeyView& key) {
            if (shared.contains(key)) return MessageLines{message.line, message.later_lines};
            auto line = line_map.find(key);
            auto lines = table.find(key);
            return MessageLines{line == line_map.end() ? 0 : line->second,
                                lines == table.end() ? std::span<const std::uint32_t>()
                                                     : std::span<const std::uint32_t>(lines->second.later_occurrences)};
        });
}

LoadResult<std::vector<CatalogEntry>> load_catalog_text(std::string_view text, const std::filesystem::path& path,
                                                        std::string_view locale, std::string_view domain) {
    using R = LoadResult<std::vector<CatalogEntry>>;
    auto parsed = parse_po_text(text, path);
    if (!parsed) return R::err(parsed.error());
    if (parsed->lines_as_scanned) {
        // The parse itself found every key's lines: one pass over the text.
        return R::ok(build_entries(std::move(*parsed), text, path, locale, domain,
                                   [](const PoMessage& message, const CatalogKeyView&) {
                                       return MessageLines{message.line, message.later_lines};
                                   }));
    }
    // One scan gives both the line map and the later occurrences.
    const KeyLineTable table = scan_key_lines(text);
    const SharedKeys shared = keys_of_several_messages(*parsed);
    return R::ok(build_entries(std::move(*parsed), text, path, locale, domain,
                               [&](const PoMessage& message, const CatalogKeyView& key) {
                                   return scanned_lines(table, shared, message, key);
                               }));
}

LoadResult<std::vector<CatalogEntry>> load_catalog_file(const std::filesystem::path& path, std::string_view locale,
                                                        std::string_view domain) {
    using R = LoadResult<std::vector<CatalogEntry>>;
    auto text = read_file(path);
    if (!text) return R::err(load_error(path, 0, text.error()));
    if (!is_valid_utf8(*text)) return R::err(load_error(path, 0, kNotUtf8));
    return load_catalog_text(*text, path, locale, domain);
}

LoadResult<std::vector<CatalogEntry>> load_catalog_file(const std::filesystem::path& path, std::string_view locale,
                                                        std::string_view domain, FileRead& as_read) {
    using R = LoadResult<std::vector<CatalogEntry>>;
    auto read = read_file_with_identity(path);
    if (!read) return R::err(load_error(path, 0, read.error()));
    if (!is_valid_utf8(read->bytes)) return R::err(load_error(path, 0, kNotUtf8));
    auto loaded = load_catalog_text(read->bytes, path, locale, domain);
    if (loaded) as_read = std::move(*read);
    return loaded;
}

std::vector<CatalogEntry> load_catalogs(const std::vector<std::filesystem::path>& paths,
                                        const CatalogTextLookup& editor_text) {
    std::vector<CatalogEntry> all;
    std::unordered_set<PathKey> seen;
    for (const auto& path : paths) {
        if (!seen.insert(PathKey(path)).second) continue;
        auto locale_domain = catalog_locale_domain(path);
        if (!locale_domain) continue;
        std::optional<LoadResult<std::vector<CatalogEntry>>> loaded;
        if (editor_text) {
            if (auto text = editor_text(path)) {
                auto from_text = load_catalog_text(*text, path, locale_domain->locale, locale_domain->domain);
                if (from_text) loaded = std::move(from_text);
            }
        }
        if (!loaded) loaded = load_catalog_file(path, locale_domain->locale, locale_domain->domain);
        if (!*loaded) continue;
        auto& entries = loaded->value();
        if (all.empty()) {
            all = std::move(entries);
        } else {
            all.insert(all.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
        }
    }
    return all;
}

}  // namespace vorlane
