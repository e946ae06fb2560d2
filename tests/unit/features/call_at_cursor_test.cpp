#include "features/call_at_cursor.h"

#include <gtest/gtest.h>

#include <string>

#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "test_support/cursor_marker.h"

namespace vorlane {
namespace {

using test::take_cursor;

// The cursor is marked with ^ in the source; the answer is the msgid of the
// call found there, or "" for none.
struct CursorCase {
    std::string source;
    std::string found;
};

TEST(CallAtCursor, MsgidRangeStartInclusiveEndExclusive) {
    const std::vector<CursorCase> cases = {
        {"_(^'Hello')", "Hello"},  // on the opening quote
        {"_('Hel^lo')", "Hello"},  // inside
        {"_('Hello'^)", ""},  // at the end: exclusive
        {"^_('Hello')", ""},  // on the callee
        {"x = '\xc3\xbc' + _('\xc3\xa9^t\xc3\xa9')", "\xc3\xa9t\xc3\xa9"},  // byte columns after non-ASCII
        {"_('a'\n  '^b')", "ab"},  // a later part of an implicit concatenation
        {"_('''one\n^two''')", "one\ntwo"},  // a middle line of a multi-line literal
        {"_(name^)", ""},  // no msgid: passed over
        {"ngettext('one', ^'many', n)", ""},  // the plural is not the msgid
        {"_('a') + _(^'b')", "b"},
    };
    const KeywordMap keywords = build_keyword_map({});
    for (const CursorCase& c : cases) {
        std::string text = c.source;
        const BytePosition cursor = take_cursor(text);
        const std::vector<ExtractedCall> calls = extract_python(text, keywords);
        const ExtractedCall* call = call_at_cursor(calls, cursor);
        EXPECT_EQ(call ? *call->msgid : std::string(), c.found) << c.source;
    }
}

TEST(CallAtCursor, FirstHoldingCallWins) {
    ExtractedCall outer;
    outer.msgid = "outer";
    outer.msgid_range = ByteRange{{0, 0}, {2, 0}};
    ExtractedCall inner;
    inner.msgid = "inner";
    inner.msgid_range = ByteRange{{1, 0}, {1, 9}};
    const std::vector<ExtractedCall> calls{outer, inner};
    EXPECT_EQ(call_at_cursor(calls, {1, 3}), &calls[0]);
    EXPECT_EQ(call_at_cursor(calls, {2, 0}), nullptr);
}

}  // namespace
}  // namespace vorlane
