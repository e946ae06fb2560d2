/*
 * Parses PO catalog text line by line into a PoCatalog of messages, or into an error carrying a
 * line number and a cause. run splits the text into lines and feeds each to handle_line, which
 * moves a stage machine from msgctxt through msgid and msgid_plural to msgstr. Each keyword line
 * opens a string through target_, and the quoted continuation lines after it are appended to that
 * string. finish_entry closes each entry, merges a repeated key into its first position through
 * the seen_ set, and records whether the first entry is a header. Obsolete "#~" lines are skipped,
 * but their first position and their msgid lines are recorded.
 */
#include "catalog/po_parser.h"

#include <fmt/format.h>

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace vorlane {

namespace {

// Newline is not a blank, since run has already split the text on it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_left(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_blank(s[i])) ++i;
    return s.substr(i);
}

std::string_view trim(std::string_view s) {
    s = trim_left(s);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Position of the message key fields inside the message list, hashed and
// compared through the list so the set holds only indices.
struct KeyHash {
    // Points at the parser's message list, so the set stores only indices and every hash or
    // comparison reads the messages through it.
    const std::vector<PoMessage>* messages;
    std::size_t operator()(std::uint32_t index) const noexcept {
        const PoMessage& m = (*messages)[index];
        std::hash<std::string_view> h;
        // The plural id is left out: messages that differ only in it share a
        // bucket, where finish_entry looks for them.
        std::size_t seed = h(m.msgid);
        seed ^= h(m.msgctxt) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};

struct KeyEqual {
    const std::vector<PoMessage>* messages;
    // Unlike the hash, equality also needs the same plural state and, for plural messages, the
    // same msgid_plural, so such messages stay separate entries.
    bool operator()(std::uint32_t a, std::uint32_t b) const noexcept {
        const PoMessage& x = (*messages)[a];
        const PoMessage& y = (*messages)[b];
        return x.msgid == y.msgid && x.msgctxt == y.msgctxt && x.has_plural == y.has_plural &&
               (!x.has_plural || x.msgid_plural == y.msgid_plural);
    }
};

// Where the parser stands inside the current entry.
enum class Stage {
    None,  // between entries
    Context,  // after msgctxt
    Id,  // after msgid
    Plural,  // after msgid_plural
    Str,  // after msgstr (entry complete)
    PluralStr,  // after msgstr[N] (entry complete)
};

class Parser {
public:
    Parser(std::string_view text, std::uint32_t line_offset)
        : text_(text), line_offset_(line_offset), seen_(0, KeyHash{&catalog_.messages}, KeyEqual{&catalog_.messages}) {}

    Result<PoCatalog, PoParseError> run() {
        using R = Result<PoCatalog, PoParseError>;
        // Sized once for the entries the text seems to hold (a hint only), so
        // that the message list does not move its messages while it grows.
        const std::size_t expected = count_id_lines();
        catalog_.messages.reserve(expected);
        // Reserving the set as well avoids rehashing for the expected number of keys.
        seen_.reserve(expected);
        // text_.size() marks that no obsolete entry has been seen yet; handle_line tests for it
        // before recording the first "#~" line.
        catalog_.first_obsolete_offset = text_.size();
        std::size_t pos = 0;
        while (pos < text_.size()) {
            line_start_ = pos;
            const char* start = text_.data() + pos;
            // A final line without a newline is still handled: end becomes the text size and pos
            // moves past it, ending the loop.
            const void* nl = std::memchr(start, '\n', text_.size() - pos);
            std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data()) : text_.size();
            std::string_view line = text_.substr(pos, end - pos);
            pos = nl ? end + 1 : text_.size();
            ++line_number_;
            // A CR before the newline is dropped, so CRLF text parses like LF text; blanks after a
            // string are left for read_string to allow.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!handle_line(trim_left(line))) return R::err(std::move(error_));
        }
        // An entry left open without any msgstr is an error; one that reached msgstr or msgstr[N]
        // is completed by finish_entry below.
        if (stage_ == Stage::Context || stage_ == Stage::Id || stage_ == Stage::Plural) {
            fail("the text ends inside an entry (msgstr missing)");
            return R::err(std::move(error_));
        }
        if (stage_ != Stage::None) finish_entry();
        if (!first_is_header_) return R::err(PoParseError{0, std::string(kPoMetadataError)});
        return R::ok(std::move(catalog_));
    }

private:
    bool fail(std::string_view cause) {
        std::int64_t line = static_cast<std::int64_t>(line_number_) - line_offset_;
        if (line < 1) line = 1;
        error_ = PoParseError{static_cast<std::uint32_t>(line), std::string(cause)};
        return false;
    }

    // Lines that start with "msgid " (plus one for a first line without a line break before it).
    std::size_t count_id_lines() const {
        constexpr std::string_view kIdLine = "\nmsgid ";
        std::size_t count = 1;
        // Counts only "msgid " right after a newline, so indented or obsolete ids are not counted;
        // the result only sizes the reservations.
        for (std::size_t at = text_.find(kIdLine); at != std::string_view::npos; at = text_.find(kIdLine, at + 1)) {
            ++count;
        }
        return count;
    }

    static bool starts_keyword(std::string_view line, std::string_view keyword) {
        if (line.size() < keyword.size() || line.compare(0, keyword.size(), keyword) != 0) return false;
        // A keyword must be followed by a blank, a quote or the end of the line, so "msgid_plural"
        // is never taken for "msgid".
        if (line.size() == keyword.size()) return true;
        char next = line[keyword.size()];
        return is_blank(next) || next == '"';
    }

    // Decodes the quoted string at the start of `s` (after blanks) and appends
    // its value to `out`; only blanks may follow the closing quote.
    bool read_string(std::string_view s, std::string& out) {
        s = trim_left(s);
        if (s.empty() || s.front() != '"') return fail("a quoted string was expected");
        std::size_t i = 1;
        for (;;) {
            std::size_t stop = i;
            while (stop < s.size() && s[stop] != '"' && s[stop] != '\\') ++stop;
            out.append(s.data() + i, stop - i);
            if (stop >= s.size()) return fail("unterminated string");
            if (s[stop] == '"') {
                i = stop + 1;
                break;
            }
            if (stop + 1 >= s.size()) return fail("unterminated string");
            switch (s[stop + 1]) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                default: {
                    // Show the offending character whole when it is ASCII, else by byte value.
                    unsigned char c = static_cast<unsigned char>(s[stop + 1]);
                    if (c >= 0x20 && c < 0x7f) return fail(fmt::format("invalid escape sequence \\{}", s[stop + 1]));
                    return fail(fmt::format("invalid escape sequence \\x{:02x}", c));
                }
            }
            // Skips the backslash and the escaped character.
            i = stop + 2;
        }
        // Anything but blanks after the closing quote, such as a second string on the same line,
        // fails.
        if (!trim(s.substr(i)).empty()) return fail("unexpected text after the string");
        return true;
    }

    void start_entry() {
        // The flags of the "#," lines read since the last entry go to the new entry; clearing
        // after the move leaves the pending list empty.
        current_ = PoMessage{};
        current_.flags = std::move(pending_flags_);
        pending_flags_.clear();
    }

    void finish_entry() {
        // Only the first entry decides whether the catalog has a header.
        if (entries_read_ == 0) {
            first_is_header_ =
                current_.msgctxt.empty() && current_.msgid.empty() && !current_.has_plural && !current_.msgstr.empty();
        }
        ++entries_read_;
        auto& messages = catalog_.messages;
        messages.push_back(std::move(current_));
        auto index = static_cast<std::uint32_t>(messages.size() - 1);
        auto [it, inserted] = seen_.insert(index);
        if (!inserted) {
            // The key's first position keeps the last content, and every line.
            PoMessage& first = messages[*it];
            // Line and later_lines are taken from the first position before the move-assignment
            // overwrites them, and then put back, so the first line stays and the new entry's line
            // is appended. pop_back then drops the moved-from duplicate, whose index was never
            // inserted.
            const std::uint32_t line = first.line;
            std::vector<std::uint32_t> later_lines = std::move(first.later_lines);
            later_lines.push_back(messages.back().line);
            first = std::move(messages.back());
            first.line = line;
            first.later_lines = std::move(later_lines);
            messages.pop_back();
        } else if (catalog_.lines_as_scanned) {
            // One id and context with and without a plural (or with two):
            // the line scan takes them for one key.
            const std::size_t bucket = seen_.bucket(index);
            for (auto other = seen_.begin(bucket); other != seen_.end(bucket); ++other) {
                const PoMessage& m = messages[*other];
                if (*other != index && m.msgid == messages[index].msgid && m.msgctxt == messages[index].msgctxt) {
                    catalog_.lines_as_scanned = false;
                    break;
                }
            }
        }
        // Closing resets the stage, and the null target_ makes a bare string line that follows
        // fail.
        stage_ = Stage::None;
        target_ = nullptr;
    }

    void read_flags(std::string_view rest) {
        while (true) {
            // Splits the text after "#," on commas and drops empty items: " fuzzy,, c-format"
            // gives "fuzzy" and "c-format".
            std::size_t comma = rest.find(',');
            std::string_view item = trim(rest.substr(0, comma));
            if (!item.empty()) pending_flags_.emplace_back(item);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }

    bool entry_open() const { return stage_ == Stage::Context || stage_ == Stage::Id || stage_ == Stage::Plural; }

    bool handle_line(std::string_view line) {
        // Blank lines separate nothing by themselves: like the gettext tools,
        // a string may go on after one.
        if (line.empty()) {
            // A blank line inside msgctxt or msgid keeps the entry open but clears
            // lines_as_scanned; it always ends an obsolete block.
            if (stage_ == Stage::Context || stage_ == Stage::Id) catalog_.lines_as_scanned = false;
            in_obsolete_block_ = false;
            return true;
        }
        char first = line.front();
        if (first == '#') {
            // A comment ends string continuation, so a quoted line after it has no target.
            target_ = nullptr;
            if (line.size() >= 2 && line[1] == '~') {
                // Only the first "#~" line of the text is recorded, as a byte offset and as a
                // shifted line number (0 inside the offset region).
                if (!in_obsolete_block_ && catalog_.first_obsolete_offset == text_.size()) {
                    catalog_.first_obsolete_offset = line_start_;
                    catalog_.first_obsolete_line = line_number_ > line_offset_ ? line_number_ - line_offset_ : 0;
                }
                in_obsolete_block_ = true;
                if (line.starts_with("#~ msgid ") || line.starts_with("#~msgid ")) ++catalog_.obsolete_id_lines;
                // Obsolete entries are invisible, and so are the comments
                // above one: they are its own, not the next message's.
                pending_flags_.clear();
                return true;
            }
            // A comment may follow msgstr or msgstr[N], which closes that entry, but not sit
            // between msgid and msgstr.
            if (entry_open()) return fail("a comment inside an entry");
            if (stage_ != Stage::None) finish_entry();
            // Only "#," comments carry data; other comments only close the previous entry.
            if (line.size() >= 2 && line[1] == ',') read_flags(line.substr(2));
            return true;
        }
        if (first == '"') {
            // A quoted line extends whatever string the last keyword line opened, through
            // read_string's append.
            if (target_ == nullptr) return fail("a string without a keyword");
            return read_string(line, *target_);
        }
        if (starts_keyword(line, "msgctxt")) {
            if (in_obsolete_block_ || !line.starts_with("msgctxt ")) catalog_.lines_as_scanned = false;
            // msgctxt always opens a new entry, after closing a completed previous one.
            if (entry_open()) return fail("msgctxt inside an entry");
            if (stage_ != Stage::None) finish_entry();
            start_entry();
            stage_ = Stage::Context;
            target_ = &current_.msgctxt;
            // substr(7) drops the keyword; read_string skips the blanks after it.
            return read_string(line.substr(7), current_.msgctxt);
        }
        if (starts_keyword(line, "msgid_plural")) {
            // msgid_plural is accepted only right after msgid and its continuation lines.
            if (stage_ != Stage::Id) return fail("msgid_plural without a msgid before it");
            current_.has_plural = true;
            stage_ = Stage::Plural;
            target_ = &current_.msgid_plural;
            return read_string(line.substr(12), current_.msgid_plural);
        }
        if (starts_keyword(line, "msgid")) {
            if (stage_ == Stage::Id || stage_ == Stage::Plural) return fail("msgstr missing before this msgid");
            if (stage_ == Stage::Str || stage_ == Stage::PluralStr) finish_entry();
            // After msgctxt the stage is Context and the entry has already started, so the context
            // stays with this msgid.
            if (stage_ == Stage::None) start_entry();
            if (in_obsolete_block_ || !line.starts_with("msgid ")) catalog_.lines_as_scanned = false;
            // The entry's line is the msgid line shifted by line_offset_, or 0 inside the offset
            // region.
            current_.line = line_number_ > line_offset_ ? line_number_ - line_offset_ : 0;
            stage_ = Stage::Id;
            target_ = &current_.msgid;
            return read_string(line.substr(5), current_.msgid);
        }
        if (line.size() > 6 && line.compare(0, 7, "msgstr[") == 0) {
            std::size_t close = line.find(']', 7);
            if (close == std::string_view::npos) return fail("msgstr[ without a closing bracket");
            std::string_view digits = trim(line.substr(7, close - 7));
            // At most nine digits keep the index below 10^9, so the sum below cannot overflow;
            // "msgstr[ 1 ]" is accepted because the digits are trimmed.
            if (digits.empty() || digits.size() > 9 ||
                digits.find_first_not_of("0123456789") != std::string_view::npos) {
                return fail("invalid plural form index");
            }
            std::size_t index = 0;
            for (char c : digits) index = index * 10 + static_cast<std::size_t>(c - '0');
            if (stage_ != Stage::Plural && stage_ != Stage::PluralStr) {
                return fail("msgstr[N] without msgid_plural");
            }
            // Forms must come in order from 0 without gaps or repeats: msgstr[1] first, or
            // msgstr[0] twice, fails.
            if (index != current_.msgstr_plural.size()) return fail("plural form has the wrong index");
            stage_ = Stage::PluralStr;
            current_.msgstr_plural.emplace_back();
            target_ = &current_.msgstr_plural.back();
            // The text after "]" is read as the string.
            return read_string(line.substr(close + 1), current_.msgstr_plural.back());
        }
        if (starts_keyword(line, "msgstr")) {
            // Plural entries need indexed msgstr lines, and a second plain msgstr or one without a
            // msgid before it is rejected.
            if (stage_ == Stage::Plural || stage_ == Stage::PluralStr) return fail("a plural message needs msgstr[N]");
            if (stage_ == Stage::Str) return fail("a second msgstr in one entry");
            if (stage_ != Stage::Id) return fail("msgstr without a msgid before it");
            stage_ = Stage::Str;
            target_ = &current_.msgstr;
            return read_string(line.substr(6), current_.msgstr);
        }
        // Any other start, including a keyword without the blank or quote that starts_keyword
        // needs, ends the parse with an error.
        return fail("a keyword, a string or a comment was expected");
    }

    std::string_view text_;
    std::uint32_t line_offset_ = 0;
    // Counts every line of text_, including those in the offset region; fail and the recorded
    // lines subtract line_offset_.
    std::uint32_t line_number_ = 0;
    PoCatalog catalog_;
    std::unordered_set<std::uint32_t, KeyHash, KeyEqual> seen_;
    PoMessage current_;
    std::vector<std::string> pending_flags_;
    Stage stage_ = Stage::None;
    std::string* target_ = nullptr;  // the string continuation lines extend
    // Counts the entries closed so far; only its zero value is used, to single out the first
    // entry.
    std::size_t entries_read_ = 0;
    std::size_t line_start_ = 0;  // byte offset of the line being handled
    bool in_obsolete_block_ = false;  // since a "#~" line, up to the next blank line
    bool first_is_header_ = false;
    PoParseError error_;
};

}  // namespace

std::string PoParseError::text() const {
    // A line of 0 marks an error tied to no line, printed as the bare cause.
    if (line == 0) return cause;
    return fmt::format("line {}: {}", line, cause);
}

Result<PoCatalog, PoParseError> parse_po(std::string_view text, std::uint32_t line_offset) {
    // Each call builds a fresh parser, so no state carries over between texts.
    return Parser(text, line_offset).run();
}

}  // namespace vorlane
