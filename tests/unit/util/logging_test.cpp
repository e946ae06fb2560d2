/*
 * Checks the log line formatter, the filter parsed from a directive string, and the Logger that
 * joins them to an output callback. format_log_line writes a UTC stamp with microseconds, a level
 * padded to five characters, the target, the message and key=value fields, with strings quoted and
 * escaped and numbers written bare. stamped_line matches a line whose time is unknown by its shape
 * alone. Logger writes only the lines its LogFilter enables, each ending in a newline.
 */
#include "util/logging.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlane {
namespace {

// Whether `line` starts with a timestamp shaped like 2026-09-22T14:28:53.000042Z
// and continues with `rest`.
bool stamped_line(std::string_view line, std::string_view rest) {
    // Each 'd' must be a digit and every other character must match itself, which checks the
    // stamp's fixed length and separators without knowing the time.
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.ddddddZ";
    // Checking the length first keeps both the loop and substr within line.
    if (line.size() != kShape.size() + rest.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        // The cast to unsigned char keeps isdigit defined for bytes above 0x7f.
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return false;
    }
    return line.substr(kShape.size()) == rest;
}

TEST(Logging, LineFormat) {
    using namespace std::chrono;
    // 2026-09-22T14:28:53.000042Z
    const system_clock::time_point time = system_clock::time_point(seconds(1790087333)) + microseconds(42);
    EXPECT_EQ(format_log_line(time, LogLevel::Info, "vorlane", "vorlane v0.3.0 (built 2026-09-22T14:28:53Z) starting"),
              "2026-09-22T14:28:53.000042Z  INFO vorlane: vorlane v0.3.0 (built 2026-09-22T14:28:53Z) starting");
    // Field values of different integer types print the same bare way.
    EXPECT_EQ(format_log_line(time, LogLevel::Info, "vorlane::server", "workspace scan complete",
                              {{"source_files", 12}, {"catalog_files", std::size_t{3}}}),
              "2026-09-22T14:28:53.000042Z  INFO vorlane::server: workspace scan complete source_files=12 "
              "catalog_files=3");
    EXPECT_EQ(
        format_log_line(time, LogLevel::Debug, "vorlane::server", "did_open", {{"uri", "file:///a \"b\"\\c\n\x01"}}),
        "2026-09-22T14:28:53.000042Z DEBUG vorlane::server: did_open uri=\"file:///a \\\"b\\\"\\\\c\\n\\u{1}\"");
    // Levels are right-aligned to five characters, so INFO and WARN gain a leading space and are
    // followed by two spaces after the stamp.
    const std::pair<LogLevel, const char*> levels[] = {{LogLevel::Trace, "TRACE"},
                                                       {LogLevel::Debug, "DEBUG"},
                                                       {LogLevel::Info, " INFO"},
                                                       {LogLevel::Warn, " WARN"},
                                                       {LogLevel::Error, "ERROR"}};
    for (const auto& [level, text] : levels) {
        EXPECT_EQ(format_log_line(time, level, "t", "m"), std::string("2026-09-22T14:28:53.000042Z ") + text + " t: m");
    }
    // The current time cannot be predicted, so only the stamp's shape is checked.
    const std::string now = format_log_line(system_clock::now(), LogLevel::Warn, "t", "m", {{"n", -3}});
    EXPECT_TRUE(stamped_line(now, "  WARN t: m n=-3")) << now;
}

// A message and a field value are written with their control characters
// escaped alike: a line stays one line and sends no escape sequence to the
// terminal that shows the log. Only a quoted value escapes quotes and
// backslashes besides.
TEST(Logging, EscapesControlCharactersInMessagesAndFields) {
    using namespace std::chrono;
    const system_clock::time_point time = system_clock::time_point(seconds(1790087333)) + microseconds(42);
    const std::string prefix = "2026-09-22T14:28:53.000042Z  WARN vorlane::server: ";
    // Messages are not quoted, so quotes and backslashes pass through unchanged. NUL becomes \0,
    // C1 controls such as U+009B are escaped like C0 ones, valid non-ASCII UTF-8 is kept, and each
    // invalid byte becomes U+FFFD.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text, \"quoted\", C:\\dir", "plain text, \"quoted\", C:\\dir"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0end", 7), "nul\\0end"},
        {"\x1b[2J\x1b]0;title\x07", "\\u{1b}[2J\\u{1b}]0;title\\u{7}"},
        {"del\x7f c1\xc2\x9b"
         "31m",
         "del\\u{7f} c1\\u{9b}31m"},
        {"caf\xc3\xa9 \xe2\x80\xa6 ok", "caf\xc3\xa9 \xe2\x80\xa6 ok"},
        {"bad\xff\x9b byte", "bad\xef\xbf\xbd\xef\xbf\xbd byte"},
    };
    for (const auto& [message, written] : cases) {
        EXPECT_EQ(format_log_line(time, LogLevel::Warn, "vorlane::server", message), prefix + written) << written;
    }
    // In a quoted field, U+0085 is escaped as well, and the invalid 0xff byte still becomes
    // U+FFFD.
    EXPECT_EQ(
        format_log_line(time, LogLevel::Warn, "vorlane::server", "m", {{"path", "a\"b\\c\x1b[1m\xc2\x85\xff\nd"}}),
        prefix + "m path=\"a\\\"b\\\\c\\u{1b}[1m\\u{85}\xef\xbf\xbd\\nd\"");
}

TEST(Logging, FilterDirectives) {
    struct Case {
        const char* value;  // nullptr: unset
        const char* target;
        LogLevel level;
        bool enabled;
    };
    // Unset or empty means info for every target. A target=level entry covers that target and its
    // ::-separated children, but not a longer name such as vorlane::serverx. A bare level sets the
    // default, and with no bare level, targets that are not named log nothing. The most specific
    // target wins in either order. Level names ignore case, surrounding spaces are trimmed, and
    // empty entries are skipped.
    const Case cases[] = {
        {nullptr, "vorlane", LogLevel::Info, true},
        {nullptr, "vorlane::server", LogLevel::Debug, false},
        {"", "vorlane", LogLevel::Info, true},
        {"vorlane::server=debug", "vorlane::server", LogLevel::Debug, true},
        {"vorlane::server=debug", "vorlane::server::tasks", LogLevel::Debug, true},
        {"vorlane::server=debug", "vorlane::serverx", LogLevel::Error, false},
        {"vorlane::server=debug", "vorlane", LogLevel::Info, false},
        {"info,vorlane::server=debug", "vorlane", LogLevel::Info, true},
        {"info,vorlane::server=debug", "vorlane::server", LogLevel::Trace, false},
        {"vorlane=warn,vorlane::server=trace", "vorlane::server", LogLevel::Trace, true},
        {"vorlane::server=trace,vorlane=warn", "vorlane::server", LogLevel::Trace, true},
        {"vorlane=warn,vorlane::server=trace", "vorlane", LogLevel::Info, false},
        {"DEBUG", "anything", LogLevel::Debug, true},
        {"error", "vorlane", LogLevel::Warn, false},
        {"off", "vorlane", LogLevel::Error, false},
        {"debug,,vorlane=off", "vorlane::server", LogLevel::Error, false},
        {" debug , vorlane::lsp = error ", "vorlane::lsp", LogLevel::Warn, false},
        // Values that do not parse as a whole fall back to "info".
        {"verbose", "vorlane", LogLevel::Info, true},
        {"verbose", "vorlane", LogLevel::Debug, false},
        {"vorlane::server=debug,bogus", "vorlane::server", LogLevel::Debug, false},
        {"vorlane::server=loud", "vorlane::server", LogLevel::Info, true},
        {"=debug", "vorlane", LogLevel::Debug, false},
        {"vorlane:server=debug", "vorlane::server", LogLevel::Debug, false},
        {",", "vorlane", LogLevel::Info, true},
    };
    for (const auto& c : cases) {
        LogFilter filter = LogFilter::from_variable(c.value);
        EXPECT_EQ(filter.enabled(c.target, c.level), c.enabled)
            << (c.value ? c.value : "<unset>") << " " << c.target << " " << static_cast<int>(c.level);
    }
}

TEST(Logging, LoggerWritesFilteredLines) {
    std::string out;
    // The sink receives each finished line. Here it appends to out, so all output can be checked
    // at once.
    Logger logger(LogFilter::from_variable("vorlane::server=debug"), [&](std::string_view line) { out += line; });
    logger.log(LogLevel::Debug, kServerLogTarget, "did_change", {{"uri", "file:///x.py"}});
    logger.log(LogLevel::Info, kLogTarget, "hidden");
    logger.log(LogLevel::Trace, kServerLogTarget, "hidden too");
    // Only the debug line for the server target passes: the filter names no other target, and
    // trace is below debug. out therefore holds exactly one line, ending in a newline.
    EXPECT_TRUE(stamped_line(out, " DEBUG vorlane::server: did_change uri=\"file:///x.py\"\n")) << out;
}

}  // namespace
}  // namespace vorlane
