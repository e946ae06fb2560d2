#pragma once
// The gettext call under an editor's cursor: what completion reads, and the
// source half of message_at_cursor (features/message_at_cursor.h), which
// hover, definition, references and rename share.
#include <vector>

#include "extract/extracted_call.h"
#include "util/byte_range.h"

namespace vorlane {

// The range holds the position: the position's line lies between the range's
// start and end lines inclusive; on the start line its column is at or after
// the start column; on the end line it is before the end column (start
// inclusive, end exclusive).
bool range_holds(const ByteRange& range, const BytePosition& position);

// The first call, in document order, that has a msgid and a msgid range
// holding `cursor`; calls without either are passed over. The cursor is a
// byte column (server/positions.h converts the client's position first), so
// it compares with the extracted ranges directly. Null when none holds it;
// the pointer is into `calls`.
const ExtractedCall* call_at_cursor(const std::vector<ExtractedCall>& calls, const BytePosition& cursor);

}  // namespace vorlane
