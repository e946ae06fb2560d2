#pragma once
// The editor's copy of one open document.
#include <cstdint>

#include "server/text_buffer.h"

namespace vorlane {

struct OpenDocument {
    TextBuffer text;
    std::int32_t version = 0;  // the client's; stored, never published
};

}  // namespace vorlane
