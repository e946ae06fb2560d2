/*
 * Gives gtest PrintTo overloads, found by argument-dependent lookup. Failing comparisons then show
 * a ByteRange as line:column-line:column and an ExtractedCall as a braced field list.
 */
#pragma once
// Readable gtest output for extraction records.
#include "extract/extracted_call.h"

#include <ostream>

namespace vorlane {

inline void PrintTo(const ByteRange& range, std::ostream* os) {
    *os << range.start.line << ':' << range.start.byte_column << '-' << range.end.line << ':' << range.end.byte_column;
}

inline void PrintTo(const ExtractedCall& call, std::ostream* os) {
    // Prints name="value" only when the optional is set, so unset fields are left out.
    const auto text = [&](const char* name, const std::optional<std::string>& value) {
        if (value) *os << ' ' << name << "=\"" << *value << '"';
    };
    *os << "{kind=" << static_cast<int>(call.keyword) << " range=";
    PrintTo(call.range, os);
    text("msgid", call.msgid);
    if (call.msgid_range) {
        *os << " msgid_range=";
        PrintTo(*call.msgid_range, os);
    }
    if (call.implicit_concat) *os << " concat";
    // The issue enum prints as its integer value, as the keyword does above.
    if (call.issue) *os << " issue=" << static_cast<int>(*call.issue);
    if (call.issue_range) {
        *os << " issue_range=";
        PrintTo(*call.issue_range, os);
    }
    text("msgctxt", call.msgctxt);
    text("plural", call.msgid_plural);
    text("domain", call.domain);
    *os << '}';
}

}  // namespace vorlane
