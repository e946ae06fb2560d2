#pragma once
// One reported diagnostic of `vorlane check`, with 1-based positions.
#include <cstdint>
#include <filesystem>
#include <string>

#include "util/shared_path.h"

namespace vorlane {

struct Finding {
    // The file it belongs to: a catalog path as discovery found it, or the
    // file path of a source or template document. The findings of one file
    // share one copy of it.
    SharedPath path;
    std::string code;  // such as "po/fuzzy"
    std::string message;
    // 1-based. Columns keep the diagnostic's unit: UTF-8 bytes of the line for
    // source findings; catalog findings stand at column 1.
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    std::uint32_t end_line = 1;
    std::uint32_t end_column = 1;
    std::uint32_t severity = 2;  // 1 error, 2 warning, 3 information, 4 hint

    friend bool operator==(const Finding&, const Finding&) = default;
};

}  // namespace vorlane
