/*
 * Table-driven check of visible_text and visible_lines: each case gives raw bytes and the exact
 * output expected from both functions, which in these cases differ only in whether line breaks and
 * tabs pass through.
 */
#include "util/visible_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

TEST(VisibleText, EscapesWhatATerminalWouldObey) {
    struct Case {
        const char* name;
        std::string text;
        std::string one_line;  // visible_text
        std::string lines;  // visible_lines
    };
    const std::vector<Case> cases = {
        {"plain text and other scripts stay", "/p/caf\xc3\xa9 \xe2\x80\x94 x", "/p/caf\xc3\xa9 \xe2\x80\x94 x",
         "/p/caf\xc3\xa9 \xe2\x80\x94 x"},
        {"an escape sequence", "red\x1b[31m", "red\\u001B[31m", "red\\u001B[31m"},
        {"line breaks and tabs", "a\nb\tc\r\n", "a\\nb\\tc\\r\\n", "a\nb\tc\\r\n"},
        {"NUL, DEL and the C1 controls",
         std::string("a\0b\x7f", 4) + "\xc2\x9b"
                                      "c\xc2\x85",
         "a\\u0000b\\u007F\\u009Bc\\u0085", "a\\u0000b\\u007F\\u009Bc\\u0085"},
        {"a byte that is not UTF-8 (an 8-bit CSI) becomes U+FFFD",
         "x\x9b"
         "31m\xff",
         "x\xef\xbf\xbd"
         "31m\xef\xbf\xbd",
         "x\xef\xbf\xbd"
         "31m\xef\xbf\xbd"},
        {"a backslash is left alone", "C:\\u001B", "C:\\u001B", "C:\\u001B"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case name, since all six cases share the same two EXPECT_EQ
        // lines.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visible_text(c.text), c.one_line);
        EXPECT_EQ(visible_lines(c.text), c.lines);
    }
}

}  // namespace
}  // namespace vorlane
