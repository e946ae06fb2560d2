#pragma once
// The four quotes a Python string opens with, for tables of f-string cases.
#include "extract/fstring_fields.h"

namespace vorlane {

inline constexpr StringQuotes kSingle{'\'', false};
inline constexpr StringQuotes kDouble{'"', false};
inline constexpr StringQuotes kTripleSingle{'\'', true};
inline constexpr StringQuotes kTripleDouble{'"', true};

}  // namespace vorlane
