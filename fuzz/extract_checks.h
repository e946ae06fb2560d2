/*
 * Checks that every extractor harness runs on its records. lines_at_lf splits the text into the
 * lines that ranges count in, require_in_text tests one range against those lines, and contains
 * tests whether one range lies within another. check_calls applies these to each call and its
 * argument ranges, ties plural, context and domain to the keyword, and checks the order of the
 * records. A broken rule aborts the run through require.
 */
#pragma once
// The shape every extractor's records keep, whatever the source: ranges lie
// in the text (lines split at LF, columns in bytes of the line), end after
// they start, hold the msgid or issue argument they point at, and the records
// come in document order.
#include <string_view>
#include <vector>

#include "extract/extracted_call.h"
#include "fuzz_support.h"

namespace vorlane::fuzz {

// The loop runs one step past the end, so the last line is always pushed: "a\nb\n" gives "a", "b"
// and a final empty line, and empty text gives one empty line. A CR stays in its line, so columns
// in a CRLF line count the CR.
inline std::vector<std::string_view> lines_at_lf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// A column equal to the line's length is allowed and means the end of that line. Only the end's
// line is checked against the number of lines.
inline void require_in_text(const std::vector<std::string_view>& lines, const ByteRange& range) {
    require(!(range.end < range.start), "a range ends at or after its start");
    require(range.end.line < lines.size(), "a range ends on a line of the text");
    require(range.start.byte_column <= lines[range.start.line].size(), "a range starts inside its line");
    require(range.end.byte_column <= lines[range.end.line].size(), "a range ends inside its line");
}

// Both bounds are inclusive, so a range equal to the outer one counts as contained.
inline bool contains(const ByteRange& outer, const ByteRange& inner) {
    return !(inner.start < outer.start) && !(outer.end < inner.end);
}

inline void check_calls(std::string_view text, const std::vector<ExtractedCall>& calls) {
    const std::vector<std::string_view> lines = lines_at_lf(text);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const ExtractedCall& call = calls[i];
        require_in_text(lines, call.range);
        if (call.msgid_range) {
            require_in_text(lines, *call.msgid_range);
            require(contains(call.range, *call.msgid_range), "the msgid argument lies inside its call");
        }
        if (call.issue_range) {
            require_in_text(lines, *call.issue_range);
            require(contains(call.range, *call.issue_range), "the issue argument lies inside its call");
        }
        // A call that has an issue must not have a msgid; a call with neither passes.
        require(!call.issue || !call.msgid, "a call with a non-constant msgid has no msgid");
        require(!call.msgid_plural || has_plural(call.keyword), "only a plural keyword gives a plural");
        require(!call.msgctxt || has_context(call.keyword), "only a context keyword gives a context");
        require(!call.domain || has_domain(call.keyword), "only a domain keyword gives a domain");
        // Only start positions are compared, and equal starts are allowed, so a call nested inside
        // another call may follow it.
        if (i > 0) require(!(call.range.start < calls[i - 1].range.start), "records come in document order");
    }
}

}  // namespace vorlane::fuzz
