#pragma once
// Text from outside (a path, a msgid, a configuration value, a reader's
// message) on its way to a terminal. A control character written raw can
// end the line, move the cursor back over it, or start an escape sequence
// that recolours, retitles or rewrites the screen; so each one is written as
// an escape instead, the way the configuration warnings write them.
#include <string>
#include <string_view>

namespace vorlane {

// The control characters that keep their layout instead of being escaped.
enum class Kept {
    Nothing,
    Tabs,  // a quoted source line keeps its indentation
    TabsAndLineFeeds,  // another program's message of several lines
    TabsAndLineBreaks,  // line feeds and carriage returns too: for a format that encodes them itself
};

// `text` with every control character escaped: line feed, carriage return
// and tab as \n, \r and \t, the other C0 characters, DEL and the C1 range
// (U+0080 to U+009F, which some terminals obey as well) as \u001B and the
// like, but for those `kept`. Bytes that are not valid UTF-8 become U+FFFD.
// Backslashes stay as they are.
std::string escape_control_chars(std::string_view text, Kept kept = Kept::Nothing);

}  // namespace vorlane
