/*
 * Parses filter directives into a list in which enabled looks for the longest matching target, and
 * formats one event as a line with a UTC timestamp, a padded level, the target, the escaped
 * message and the fields. Logger checks the filter, then hands the finished line to its sink. A
 * single Logger is installed once through an atomic pointer, and log_event does nothing while that
 * pointer is null. fd_log_sink writes each line under a mutex shared by every copy of the sink.
 */
#include "util/logging.h"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>

#include "util/utf8.h"

namespace vorlane {

namespace {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A level name, or "off" (level left empty). False for anything else.
bool parse_level(std::string_view text, std::optional<LogLevel>& level) {
    // Names match in any case, so "WARN" and "warn" give the same level; "off" succeeds with the
    // level left empty.
    const std::string name = ascii_lower(text);
    level.reset();
    if (name == "trace")
        level = LogLevel::Trace;
    else if (name == "debug")
        level = LogLevel::Debug;
    else if (name == "info")
        level = LogLevel::Info;
    else if (name == "warn")
        level = LogLevel::Warn;
    else if (name == "error")
        level = LogLevel::Error;
    else if (name != "off")
        return false;
    return true;
}

// Targets are module paths: names of letters, digits and "_" joined by "::".
bool valid_target(std::string_view target) {
    if (target.empty()) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = target.find("::", start);
        std::string_view part =
            target.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty()) return false;
        for (char ch : part) {
            bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                      ch == '-';
            if (!ok) return false;
        }
        if (end == std::string_view::npos) return true;
        start = end + 2;
    }
}

bool target_matches(std::string_view directive, std::string_view target) {
    // An empty directive target is the bare default and matches every target.
    if (directive.empty()) return true;
    if (target.size() < directive.size() || target.substr(0, directive.size()) != directive) return false;
    // The match must end at a :: boundary: "vorlane" covers "vorlane::server" but not "vorlanex".
    return target.size() == directive.size() || target.substr(directive.size(), 2) == "::";
}

// Every text is padded to five characters so the message column lines up.
const char* level_text(LogLevel level) {
    switch (level) {
        case LogLevel::Trace: return "TRACE";
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return " INFO";
        case LogLevel::Warn: return " WARN";
        case LogLevel::Error: return "ERROR";
    }
    return "ERROR";
}

// Appends `text` with its control characters escaped, so that a line stays
// one line and carries no escape sequence to the terminal that shows the
// log: \n, \r, \t and \0 short, other C0 characters, DEL and C1 (U+0080 to
// U+009F) as \u{1b}; bytes that are not valid UTF-8 become U+FFFD. In a
// quoted field value, quotes and backslashes are escaped too.
void append_escaped(std::string& out, std::string_view text, bool quoted) {
    bool plain = true;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        // Fast path: printable ASCII with nothing to escape is appended in one piece, without
        // decoding.
        plain = plain && byte >= 0x20 && byte < 0x7f && !(quoted && (ch == '"' || ch == '\\'));
    }
    if (plain) {
        out += text;
        return;
    }
    for_each_char(text, [&](char32_t c, std::size_t offset, std::size_t length) {
        switch (c) {
            case '"': out += quoted ? "\\\"" : "\""; return;
            case '\\': out += quoted ? "\\\\" : "\\"; return;
            case '\n': out += "\\n"; return;
            case '\r': out += "\\r"; return;
            case '\t': out += "\\t"; return;
            case '\0': out += "\\0"; return;
            default: break;
        }
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else if (c == kReplacementChar) {
            append_utf8(out, c);  // also stands for an invalid byte
        } else {
            out.append(text.substr(offset, length));
        }
    });
}

std::atomic<Logger*>& installed_logger() {
    // The one process-wide sink, written once; never freed so that threads
    // still logging while the process ends find it alive.
    static std::atomic<Logger*> logger{nullptr};
    return logger;
}

}  // namespace

std::optional<LogFilter> LogFilter::parse(std::string_view directives) {
    LogFilter filter;
    std::size_t start = 0;
    // The <= lets a piece after the last comma still be read. Empty pieces, as in "info,,debug",
    // are skipped, and a text made only of empty pieces yields none.
    while (start <= directives.size()) {
        std::size_t end = directives.find(',', start);
        if (end == std::string_view::npos) end = directives.size();
        std::string_view piece = trim(directives.substr(start, end - start));
        start = end + 1;
        if (piece.empty()) continue;
        std::size_t eq = piece.find('=');
        Directive directive;
        if (eq == std::string_view::npos) {
            if (!parse_level(piece, directive.level)) return std::nullopt;
        } else {
            std::string_view target = trim(piece.substr(0, eq));
            // Target and level are each trimmed, so " vorlane = debug " is accepted.
            if (!valid_target(target) || !parse_level(trim(piece.substr(eq + 1)), directive.level)) {
                return std::nullopt;
            }
            directive.target = std::string(target);
        }
        filter.directives_.push_back(std::move(directive));
    }
    if (filter.directives_.empty()) return std::nullopt;
    return filter;
}

LogFilter LogFilter::from_variable(const char* value) {
    if (value != nullptr) {
        if (auto filter = parse(value)) return *filter;
    }
    // "info" always parses, so the dereference holds.
    return *parse("info");
}

bool LogFilter::enabled(std::string_view target, LogLevel level) const {
    // The most specific matching directive decides; among equals the last one.
    const Directive* best = nullptr;
    for (const Directive& directive : directives_) {
        if (!target_matches(directive.target, target)) continue;
        // The >= lets a later directive of equal length replace an earlier one. With
        // "info,vorlane::lsp=debug", a Debug event for vorlane::lsp is decided by the second
        // directive and passes, while one for vorlane::server falls back to info and is dropped.
        if (best == nullptr || directive.target.size() >= best->target.size()) best = &directive;
    }
    // No matching directive means off, and so does a matching "off".
    if (best == nullptr || !best->level) return false;
    return level >= *best->level;
}

std::string format_log_line(std::chrono::system_clock::time_point time, LogLevel level, std::string_view target,
                            std::string_view message, std::initializer_list<LogField> fields) {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<microseconds>(time.time_since_epoch());
    auto seconds_part = duration_cast<seconds>(since_epoch);
    auto micros = since_epoch - seconds_part;
    // duration_cast truncates toward zero, so a time before the epoch gives negative microseconds;
    // borrowing a second brings them back into 0..999999. For example, -1.5 s becomes -2 s plus
    // 500000 µs.
    if (micros.count() < 0) {
        micros += seconds(1);
        seconds_part -= seconds(1);
    }
    const std::time_t whole = static_cast<std::time_t>(seconds_part.count());
    std::tm utc{};
    // gmtime_r fills the caller's struct, so concurrent log calls share no static buffer.
    gmtime_r(&whole, &utc);
    std::string line =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z {} {}: ", utc.tm_year + 1900, utc.tm_mon + 1,
                    utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, micros.count(), level_text(level), target);
    append_escaped(line, message, /*quoted=*/false);
    for (const LogField& field : fields) {
        line += ' ';
        line += field.name;
        line += '=';
        if (const auto* text = std::get_if<std::string>(&field.value)) {
            line += '"';
            append_escaped(line, *text, /*quoted=*/true);
            line += '"';
        } else if (const auto* number = std::get_if<std::int64_t>(&field.value)) {
            line += std::to_string(*number);
        } else {
            line += std::to_string(std::get<std::uint64_t>(field.value));
        }
    }
    return line;
}

Logger::Logger(LogFilter filter, Sink sink) : filter_(std::move(filter)), sink_(std::move(sink)) {}

void Logger::log(LogLevel level, std::string_view target, std::string_view message,
                 std::initializer_list<LogField> fields) const {
    // The filter is checked before formatting, so a filtered-out event costs no clock read and no
    // string building.
    if (!enabled(target, level)) return;
    std::string line = format_log_line(std::chrono::system_clock::now(), level, target, message, fields);
    line += '\n';
    sink_(line);
}

Logger::Sink fd_log_sink(int fd) {
    // The mutex is held through a shared_ptr, so every copy of the sink locks the same one and
    // lines written from different threads never interleave.
    auto lock = std::make_shared<std::mutex>();
    return [fd, lock](std::string_view line) {
        std::lock_guard guard(*lock);
        // A write may take only part of the line, so the loop retries on EINTR and goes on with
        // the rest.
        while (!line.empty()) {
            ssize_t written = ::write(fd, line.data(), line.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return;  // nowhere left to report a failing log stream
            }
            line.remove_prefix(static_cast<std::size_t>(written));
        }
    };
}

bool install_logger(std::unique_ptr<Logger> logger) {
    Logger* expected = nullptr;
    // Only the first call wins the swap from null.
    if (!installed_logger().compare_exchange_strong(expected, logger.get())) return false;
    // Ownership passes to the atomic pointer only after a successful swap; on failure the
    // unique_ptr still owns the logger and deletes it on return.
    logger.release();
    return true;
}

void log_event(LogLevel level, std::string_view target, std::string_view message,
               std::initializer_list<LogField> fields) {
    // The acquire load pairs with the swap in install_logger, so a caller that sees the pointer
    // also sees the fully constructed logger.
    Logger* logger = installed_logger().load(std::memory_order_acquire);
    if (logger != nullptr) logger->log(level, target, message, fields);
}

}  // namespace vorlane
