#pragma once
// The server's log output: one line per event on standard error, with a UTC
// timestamp, a five-character level, the target, the message and named fields.
// Which events are written is decided by a filter read from VORLANE_LOG.
//
// Logging exists only on the `lsp` path: until `install_logger` has run, every
// log call does nothing, so the command-line commands stay silent.
#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorlane {

// The environment variable holding the filter directives.
inline constexpr const char* kLogFilterVariable = "VORLANE_LOG";

// Targets of the program's own lines; the LSP framework writes under its own.
inline constexpr std::string_view kLogTarget = "vorlane";
inline constexpr std::string_view kServerLogTarget = "vorlane::server";
inline constexpr std::string_view kLspLogTarget = "vorlane::lsp";

// Most verbose first.
enum class LogLevel { Trace, Debug, Info, Warn, Error };

// One named value of an event: written as `name=value`, numbers as digits and
// texts in double quotes with backslash escapes.
struct LogField {
    std::string name;
    std::variant<std::int64_t, std::uint64_t, std::string> value;

    LogField(std::string field_name, std::string text) : name(std::move(field_name)), value(std::move(text)) {}
    LogField(std::string field_name, std::string_view text) : name(std::move(field_name)), value(std::string(text)) {}
    LogField(std::string field_name, const char* text) : name(std::move(field_name)), value(std::string(text)) {}
    template <std::signed_integral T>
    LogField(std::string field_name, T number)
        : name(std::move(field_name)), value(static_cast<std::int64_t>(number)) {}
    template <std::unsigned_integral T>
    LogField(std::string field_name, T number)
        : name(std::move(field_name)), value(static_cast<std::uint64_t>(number)) {}
};

// Which events pass: directives separated by commas, each a bare level (the
// default for every target) or `target=level`; a target also covers its `::`
// children, and the longest matching target wins. Levels: trace, debug, info,
// warn, error, off (any case). Without a bare level, targets no directive
// names are off.
class LogFilter {
public:
    // None when the text is not a list of directives as a whole.
    static std::optional<LogFilter> parse(std::string_view directives);
    // The filter for the variable's value: "info" when unset, empty or invalid.
    static LogFilter from_variable(const char* value);

    bool enabled(std::string_view target, LogLevel level) const;

private:
    struct Directive {
        std::string target;  // empty: every target
        std::optional<LogLevel> level;  // none: off
    };
    std::vector<Directive> directives_;
};

// The line of one event, without the final newline.
std::string format_log_line(std::chrono::system_clock::time_point time, LogLevel level, std::string_view target,
                            std::string_view message, std::initializer_list<LogField> fields = {});

// A filter and a line sink. The sink receives whole lines ending in "\n".
class Logger {
public:
    using Sink = std::function<void(std::string_view line)>;
    Logger(LogFilter filter, Sink sink);

    bool enabled(std::string_view target, LogLevel level) const { return filter_.enabled(target, level); }
    void log(LogLevel level, std::string_view target, std::string_view message,
             std::initializer_list<LogField> fields = {}) const;

private:
    LogFilter filter_;
    Sink sink_;
};

// A sink that writes each line to a file descriptor with one write call.
Logger::Sink fd_log_sink(int fd);

// Installs the process-wide logger; false (and nothing changes) when one is
// already installed. The logger lives until the process ends.
bool install_logger(std::unique_ptr<Logger> logger);

// Logs through the installed logger; nothing happens before installation.
void log_event(LogLevel level, std::string_view target, std::string_view message,
               std::initializer_list<LogField> fields = {});

}  // namespace vorlane
