#include "util/control_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

TEST(EscapeControlChars, WritesEveryControlCharacterAsAnEscape) {
    struct Case {
        std::string text;
        std::string escaped;
        std::string keeping_tabs;
        std::string keeping_lines;  // and tabs: a tool's message of several lines
    };
    const std::vector<Case> cases = {
        {"", "", "", ""},
        {"plain /path/to/file.po: line 3", "plain /path/to/file.po: line 3", "plain /path/to/file.po: line 3",
         "plain /path/to/file.po: line 3"},
        {"a\nb\rc\td\r\n", "a\\nb\\rc\\td\\r\\n", "a\\nb\\rc\td\\r\\n", "a\nb\\rc\td\\r\n"},
        {std::string("nul\0x", 5), "nul\\u0000x", "nul\\u0000x", "nul\\u0000x"},
        {"\x1b[2J\x1b]0;title\x07", "\\u001B[2J\\u001B]0;title\\u0007", "\\u001B[2J\\u001B]0;title\\u0007",
         "\\u001B[2J\\u001B]0;title\\u0007"},
        {"del\x7f c1\xc2\x80\xc2\x9b\xc2\x9f", "del\\u007F c1\\u0080\\u009B\\u009F",
         "del\\u007F c1\\u0080\\u009B\\u009F", "del\\u007F c1\\u0080\\u009B\\u009F"},
        // U+00A0 and beyond are text; a backslash stays as it is.
        {"caf\xc3\xa9\xc2\xa0\xe2\x80\xa6\xf0\x9f\x98\x80 C:\\x",
         "caf\xc3\xa9\xc2\xa0\xe2\x80\xa6\xf0\x9f\x98\x80 C:\\x",
         "caf\xc3\xa9\xc2\xa0\xe2\x80\xa6\xf0\x9f\x98\x80 C:\\x",
         "caf\xc3\xa9\xc2\xa0\xe2\x80\xa6\xf0\x9f\x98\x80 C:\\x"},
        // A byte that starts no valid sequence (a lone C1 byte included) is U+FFFD.
        {"bad\xff\x9b\xc2", "bad\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", "bad\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd",
         "bad\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_control_chars(c.text), c.escaped) << c.escaped;
        EXPECT_EQ(escape_control_chars(c.text, Kept::Tabs), c.keeping_tabs) << c.escaped;
        EXPECT_EQ(escape_control_chars(c.text, Kept::TabsAndLineFeeds), c.keeping_lines) << c.escaped;
    }
}

}  // namespace
}  // namespace vorlane
