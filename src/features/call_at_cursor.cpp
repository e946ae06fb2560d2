/*
 * Finds the extracted call whose msgid range holds a byte cursor, by a linear scan that tests each
 * range with a half-open line-and-column check.
 */
#include "features/call_at_cursor.h"

namespace vorlane {

bool range_holds(const ByteRange& range, const BytePosition& position) {
    if (position.line < range.start.line || position.line > range.end.line) return false;
    if (position.line == range.start.line && position.byte_column < range.start.byte_column) return false;
    // Example: a range from 3:5 to 3:9 holds 3:5 through 3:8 but not 3:9.
    if (position.line == range.end.line && position.byte_column >= range.end.byte_column) return false;
    return true;
}

const ExtractedCall* call_at_cursor(const std::vector<ExtractedCall>& calls, const BytePosition& cursor) {
    for (const ExtractedCall& call : calls) {
        if (call.msgid && call.msgid_range && range_holds(*call.msgid_range, cursor)) return &call;
    }
    return nullptr;
}

}  // namespace vorlane
