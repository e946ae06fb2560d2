#pragma once
// The mapping from a call's positional arguments to an ExtractedCall, shared by
// the Python and the template extractors.
#include "extract/extracted_call.h"

#include <vector>

namespace vorlane {

// Fills a record from the call node's range, the kind of its called name and
// its positional arguments in source order. Domain, context and plural take
// their value only from literals or concatenations; only the msgid argument
// carries an issue. Arguments beyond the layout are ignored.
ExtractedCall map_call_arguments(const ByteRange& call_range, KeywordKind kind,
                                 const std::vector<CallArgument>& arguments);
// The same, moving the values out of `arguments`.
ExtractedCall map_call_arguments(const ByteRange& call_range, KeywordKind kind, std::vector<CallArgument>&& arguments);

}  // namespace vorlane
