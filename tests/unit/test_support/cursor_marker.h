#pragma once
// Test texts mark the cursor with ^: take_cursor removes the mark and answers
// where it stood, as a line and a UTF-8 byte column.
#include <string>

#include "util/byte_range.h"

namespace vorlane::test {

inline BytePosition take_cursor(std::string& text) {
    const std::size_t at = text.find('^');
    BytePosition cursor;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++cursor.line;
            cursor.byte_column = 0;
        } else {
            ++cursor.byte_column;
        }
    }
    text.erase(at, 1);
    return cursor;
}

}  // namespace vorlane::test
