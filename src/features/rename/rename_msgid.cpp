/*
 * Builds the edits that rename one message's msgid across catalog files and source call sites, or
 * a refusal that stops the whole rename. rename_msgid first refuses an empty name or one that
 * would collide with an existing key or call site. It then edits each catalog file once, against
 * its current text, refusing when that text no longer matches the index. Each matching call site
 * is written as an f-string field literal, a trans block body checked by extracting the edited
 * template again, or a plain call literal. edits_of groups the edits by document, in the order
 * documents are first met.
 */
#include "features/rename/rename_msgid.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "extract/fstring_fields.h"
#include "extract/jinja_extractor.h"
#include "extract/keywords.h"
#include "features/catalog_text/block_text.h"
#include "features/catalog_text/catalog_lines.h"
#include "features/catalog_text/entry_at_line.h"
#include "features/rename/call_literal.h"
#include "features/rename/field_literal.h"
#include "util/po_edit.h"
#include "util/uri.h"

namespace vorlane {

namespace {

// Compares optionals: a missing context and an empty one differ.
bool same_context(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a == b; }

// The text a call range covers. Extracted ranges count rows at LF only.
class RowText {
public:
    explicit RowText(std::string_view text) : text_(text) {
        // row_starts_ holds the byte offset of each row's start; only LF starts a row, so a CR
        // stays at the end of its row's text.
        row_starts_.push_back(0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') row_starts_.push_back(i + 1);
        }
    }
    std::string_view slice(const ByteRange& range) const {
        const std::size_t start = offset(range.start), end = offset(range.end);
        // An empty or inverted range gives an empty view rather than a negative length.
        return end > start ? text_.substr(start, end - start) : std::string_view();
    }
    std::string_view before(const BytePosition& position) const { return text_.substr(0, offset(position)); }
    std::string_view after(const BytePosition& position) const { return text_.substr(offset(position)); }

private:
    std::size_t offset(const BytePosition& position) const {
        // A line past the text clamps to its end.
        if (position.line >= row_starts_.size()) return text_.size();
        const std::size_t row_start = row_starts_[position.line];
        const std::size_t row_end =
            position.line + 1 < row_starts_.size() ? row_starts_[position.line + 1] - 1 : text_.size();
        return std::min(row_start + position.byte_column, row_end);
    }
    std::string_view text_;
    std::vector<std::size_t> row_starts_;
};

bool starts_trans_block(const ExtractedCall& call, const RowText& rows, SourceKind kind) {
    if (kind != SourceKind::Jinja) return false;
    // Only the first two bytes of the call's range are read; a range starting with "{%" is taken
    // as a trans block.
    const ByteRange head{call.range.start, {call.range.start.line, call.range.start.byte_column + 2}};
    return rows.slice(head) == "{%";
}

std::string display_path(std::string_view uri) {
    if (auto path = uri_to_path(uri)) return path->string();
    return std::string(uri);
}

// The edits of the document `uri` in `all`, added at the end when it has
// none yet; `places` tells where each document is (a rename may edit
// thousands of catalogs, each looked up once per edit).
DocumentEdits& edits_of(std::vector<DocumentEdits>& all, std::unordered_map<std::string, std::size_t>& places,
                        const std::string& uri, std::optional<std::size_t> source) {
    // The position is the slot the document will take when it is new; an existing document keeps
    // its stored slot.
    const auto [place, added] = places.try_emplace(uri, all.size());
    if (added) all.push_back(DocumentEdits{uri, {}, source});
    // The reference stays valid only until another document is added, so callers push their edit
    // right away.
    return all[place->second];
}

// The f-strings around each of the call sites `sites` (places in
// `source.file.calls`), in the same order; none around a template's.
std::vector<std::vector<StringQuotes>> fstrings_around_sites(const SourceDocument& source,
                                                             const std::vector<std::size_t>& sites) {
    // Templates get one empty list per site, so none of their sites is treated as inside an
    // f-string.
    if (source.kind != SourceKind::Python) return std::vector<std::vector<StringQuotes>>(sites.size());
    std::vector<ByteRange> ranges;
    ranges.reserve(sites.size());
    // Sites are chosen only among calls with a msgid range, so this dereference holds.
    for (const std::size_t site : sites) ranges.push_back(*source.file.calls[site].msgid_range);
    return fstrings_around(source.text, ranges);
}

RenameRefusal stale_refusal(const std::filesystem::path& path) {
    return {RenameRefusalKind::ChangedSinceIndexed,
            "Cannot rename: " + path.string() + " changed since it was indexed \u2014 try again"};
}

RenameRefusal new_name_refusal(std::string message) { return {RenameRefusalKind::NewName, std::move(message)}; }

// The record the trans block `block` of `rows` yields once `body` is written
// over its body: the edited template extracted again, so that collapsed
// white space, whitespace control and "%" doubling are read exactly as
// they will be. None when no trans block starts there any more.
std::optional<ExtractedCall> reread_trans_block(const RowText& rows, const ExtractedCall& block,
                                                std::string_view body) {
    // The new body is spliced into a copy of the template between the old body's bounds.
    std::string text(rows.before(block.msgid_range->start));
    text += body;
    text += rows.after(block.msgid_range->end);
    // The block starts before its body, so the edit leaves its start in place.
    for (ExtractedCall& call : extract_jinja(text, KeywordMap{})) {
        // Blocks are matched by start position, which the edit inside the body does not move.
        if (call.range.start == block.range.start) return std::move(call);
    }
    return std::nullopt;
}

// Why a trans block, written to hold `new_msgid`, would read another message.
std::string trans_readback_reason(const ExtractedCall& block, const std::optional<ExtractedCall>& reread,
                                  const std::string& new_msgid) {
    if (!reread || reread->msgctxt != block.msgctxt || reread->msgid_plural != block.msgid_plural || !reread->msgid) {
        return "the block would no longer read as the same message";
    }
    // When collapsing changes the new msgid, the message explains that white-space rule rather
    // than only the result.
    if (collapse_trans_whitespace(new_msgid) != new_msgid) {
        return "a trans block reads each run of white space in its text as one space and drops it at both ends, "
               "so it would read '" +
               *reread->msgid + "'";
    }
    return "the block would read it as '" + *reread->msgid + "'";
}

// The edit of one catalog's entry, or a refusal when the text no longer
// holds the entry where the index saw it.
Result<ByteTextEdit, RenameRefusal> catalog_edit(const CatalogEntry& entry, std::string_view text,
                                                 const std::string& new_msgid) {
    const CatalogLines lines = split_catalog_lines(text);
    const std::uint32_t msgid_line = entry.line == 0 ? 0 : entry.line - 1;
    const std::optional<PoBlock> block = block_at_line(scan_po_blocks(text), msgid_line);
    const auto refused = Result<ByteTextEdit, RenameRefusal>::err(stale_refusal(entry.path.get()));
    if (entry.line == 0 || !block || block->msgid_line != msgid_line) return refused;
    if (!block_holds_message(lines, *block, entry)) return refused;
    const std::uint32_t end_line = block->has_plural ? *block->plural_line : block->msgstr_first_line;
    std::string line = "msgid \"" + escape_po_string(new_msgid) + "\"";
    // The msgid line's own break, LF or CRLF, is reused so the file keeps its line endings.
    line += lines.break_of(block->msgid_line);
    return Result<ByteTextEdit, RenameRefusal>::ok(
        ByteTextEdit{ByteRange{{block->msgid_line, 0}, {end_line, 0}}, std::move(line)});
}

}  // namespace

bool is_trans_block(const ExtractedCall& call, std::string_view text, SourceKind kind) {
    return kind == SourceKind::Jinja && starts_trans_block(call, RowText(text), kind);
}

std::vector<const CatalogEntry*> rename_entries(const CatalogIndex& index, const CatalogKey& key) {
    std::vector<const CatalogEntry*> entries;
    for (const CatalogEntry& entry : index.get(key)) {
        // Obsolete entries are left untouched and keep the old msgid.
        if (!entry.obsolete) entries.push_back(&entry);
    }
    for (const CatalogEntry* template_entry : index.template_entries(key)) {
        if (!template_entry->obsolete) entries.push_back(template_entry);
    }
    return entries;
}

std::string unloadable_catalog_refusal(const CatalogLoadError& error) {
    const std::string place = error.line == 0 ? error.path : error.path + ":" + std::to_string(error.line);
    return "Cannot rename: " + place + " cannot be loaded (" + error.reason +
           "); fix it first, or the rename would leave it with the old msgid";
}

Result<std::vector<DocumentEdits>, RenameRefusal> rename_msgid(const CatalogKey& key, const std::string& new_msgid,
                                                               const std::string& shown_name, const CatalogIndex& index,
                                                               const CatalogTexts& catalog_texts,
                                                               std::span<const SourceDocument> sources) {
    using Answer = Result<std::vector<DocumentEdits>, RenameRefusal>;
    // In gettext the empty msgid is the catalog header, so it cannot be a message's new name.
    if (new_msgid.empty()) return Answer::err(new_name_refusal("Cannot rename: the new msgid is empty"));
    const CatalogKey new_key{new_msgid, key.msgctxt};
    // A catalog or template entry under the new key would merge with the renamed message.
    if (!index.get(new_key).empty() || index.has_template_entry(new_key)) {
        return Answer::err(new_name_refusal("Cannot rename: a message '" + shown_name +
                                            "' already exists \u2014 renaming would merge two messages"));
    }
    // With an unchanged msgid, the call sites found would be the very ones being renamed, so the
    // collision search is skipped.
    if (new_msgid != key.msgid) {
        for (const SourceDocument& source : sources) {
            for (const ExtractedCall& call : source.file.calls) {
                if (call.msgid == new_msgid && same_context(call.msgctxt, key.msgctxt)) {
                    return Answer::err(new_name_refusal("Cannot rename: a call site already uses '" + shown_name +
                                                        "' as a msgid \u2014 renaming would create a collision"));
                }
            }
        }
    }

    std::vector<DocumentEdits> result;
    std::unordered_map<std::string, std::size_t> places;
    std::unordered_set<PathKey> handled;
    for (const CatalogEntry* entry : rename_entries(index, key)) {
        PathKey path(entry->path.get());
        // Each catalog file is edited once, for its first listed entry.
        if (!handled.insert(path).second) continue;
        const auto found = catalog_texts.find(path);
        // A catalog with no loaded text cannot be checked against the index, so the rename is
        // refused.
        if (found == catalog_texts.end() || !found->second.text) return Answer::err(stale_refusal(entry->path.get()));
        // A catalog without a URI gets no edit and causes no refusal.
        if (found->second.uri.empty()) continue;
        auto edit = catalog_edit(*entry, *found->second.text, new_msgid);
        // One failing catalog aborts the rename, so no partial set of edits is returned.
        if (!edit) return Answer::err(edit.error());
        edits_of(result, places, found->second.uri, std::nullopt).edits.push_back(std::move(*edit));
    }

    for (std::size_t i = 0; i < sources.size(); ++i) {
        const SourceDocument& source = sources[i];
        std::vector<std::size_t> sites;
        for (std::size_t c = 0; c < source.file.calls.size(); ++c) {
            const ExtractedCall& call = source.file.calls[c];
            if (call.msgid && call.msgid_range && *call.msgid == key.msgid && same_context(call.msgctxt, key.msgctxt)) {
                sites.push_back(c);
            }
        }
        if (sites.empty()) continue;
        const RowText rows(source.text);
        // Parsed again only when a call site of the key is in the text.
        const std::vector<std::vector<StringQuotes>> fstrings = fstrings_around_sites(source, sites);
        for (std::size_t s = 0; s < sites.size(); ++s) {
            const ExtractedCall& call = source.file.calls[sites[s]];
            const std::string_view old_text = rows.slice(*call.msgid_range);
            std::string written;
            if (!fstrings[s].empty()) {
                const FieldPlace place{fstrings[s], rows.before(call.msgid_range->start),
                                       rows.after(call.msgid_range->end)};
                // Field literals may switch quotes to fit the enclosing f-strings; when no quotes
                // fit, the rename is refused.
                auto literal = write_field_literal(old_text, new_msgid, place);
                if (!literal) {
                    return Answer::err(new_name_refusal(
                        "Cannot rename: '" + shown_name + "' cannot be written into the f-string at " +
                        display_path(source.file.uri) + ":" + std::to_string(call.msgid_range->start.line + 1) +
                        " (before Python 3.12 a string inside an f-string's replacement field "
                        "cannot hold a backslash or the f-string's own quotes)"));
                }
                written = std::move(*literal);
            } else if (starts_trans_block(call, rows, source.kind)) {
                // The body is the singular; a print after it is one of the plural part.
                const bool plural_prints =
                    rows.slice(ByteRange{call.msgid_range->end, call.range.end}).find("{{") != std::string_view::npos;
                auto body = write_trans_body(old_text, new_msgid, plural_prints);
                if (!body) {
                    const bool tag = body.error() == TransBodyRefusal::TagInText;
                    return Answer::err(new_name_refusal(
                        "Cannot rename: '" + shown_name + "' cannot be written into the trans block in " +
                        display_path(source.file.uri) +
                        (tag ? " (a trans block's text cannot hold \"{{\", \"{%\" or \"{#\")"
                             : " (a trans block with variables reads every \"%\" of its text as \"%%\", so a "
                               "single \"%\" cannot be written)")));
                }
                const std::optional<ExtractedCall> reread = reread_trans_block(rows, call, *body);
                // The re-extracted block must read exactly the new msgid with the same context and
                // plural, or the reason for the difference is reported.
                if (!reread || reread->msgid != new_msgid || reread->msgctxt != call.msgctxt ||
                    reread->msgid_plural != call.msgid_plural) {
                    return Answer::err(new_name_refusal(
                        "Cannot rename: '" + shown_name + "' cannot be written into the trans block in " +
                        display_path(source.file.uri) + " (" + trans_readback_reason(call, reread, new_msgid) + ")"));
                }
                written = std::move(*body);
            } else {
                // Plain literals always succeed, falling back from raw to escaped when needed.
                written = write_call_literal(old_text, new_msgid, source.kind);
            }
            // Each edit replaces just the msgid range, and the document records source index i.
            edits_of(result, places, source.file.uri, i)
                .edits.push_back(ByteTextEdit{*call.msgid_range, std::move(written)});
        }
    }
    return Answer::ok(std::move(result));
}

}  // namespace vorlane
