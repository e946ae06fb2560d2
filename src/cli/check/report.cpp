/*
 * Turns findings in report order into one of nine formats and hands the text to a sink in order.
 * Each format is a per-finding formatter run by write_pieces, which formats chunks of findings on
 * several threads and sends them in index order. ReportPaths computes each file's report path
 * once, escaping control characters for the terminal formats. ExcerptFiles reads the quoted files
 * before "full" formats anything. The JSON and GitLab formats share one array writer, JUnit adds a
 * fixed header and footer, and "grouped" first gathers findings by file.
 */
#include "cli/check/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "cli/check/paint.h"
#include "cli/check/report_escape.h"
#include "concurrency/parallel_for.h"
#include "util/control_escape.h"
#include "util/file_io.h"
#include "util/lines.h"
#include "util/path_key.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

std::string_view json_severity(std::uint32_t severity) {
    switch (severity) {
        case 1: return "error";
        case 2: return "warning";
        case 3: return "info";
        default: return "hint";
    }
}

// GitHub annotations have no hint level, so severity 3, 4 and any other value become "notice".
std::string_view github_severity(std::uint32_t severity) {
    switch (severity) {
        case 1: return "error";
        case 2: return "warning";
        default: return "notice";
    }
}

// GitLab Code Quality words; everything from 3 up becomes "info".
std::string_view gitlab_severity(std::uint32_t severity) {
    switch (severity) {
        case 1: return "critical";
        case 2: return "minor";
        default: return "info";
    }
}

// Lines of the files quoted by the "full" report, each file read once (the
// files side by side) before any finding is formatted; then only read.
class ExcerptFiles {
public:
    // Collects each distinct file once, then reads all of them in parallel. A file that cannot be
    // read, or is not valid UTF-8, keeps an empty line list, so its findings are shown without an
    // excerpt.
    explicit ExcerptFiles(const std::vector<Finding>& findings) {
        std::vector<const std::filesystem::path*> files;
        const std::filesystem::path* last = nullptr;
        for (const Finding& f : findings) {
            const std::filesystem::path& path = f.path;
            // Consecutive findings of one file usually share one path copy, so a pointer
            // comparison settles most of them before any spelling is compared.
            if (last != nullptr && (&path == last || path.native() == last->native())) continue;
            last = &path;
            // Each map entry is created here, before the parallel reads, so the threads only look
            // up existing entries and each fills just its own vector; the map itself is never
            // changed while they run.
            if (cache_.try_emplace(PathKey(path)).second) files.push_back(&path);
        }
        parallel_for(files.size(), [&](std::size_t i) {
            std::vector<std::string>& lines = cache_.find(PathKey(*files[i]))->second;
            Result<std::string> text = read_file(*files[i]);
            if (text && is_valid_utf8(*text)) {
                for (std::string_view line : split_lines_lf(*text)) lines.emplace_back(line);
            }
        });
    }

    // Precondition: the path belongs to a finding given to the constructor, since the result of
    // find is dereferenced unchecked.
    const std::vector<std::string>& lines_of(const std::filesystem::path& path) const {
        return cache_.find(PathKey(path))->second;
    }

private:
    std::map<PathKey, std::vector<std::string>> cache_;
};

// The human formats write paths, messages (which quote msgids) and source
// lines for a terminal: their control characters are escaped, so that no
// file name or msgid can end a line early or send an escape sequence.
void write_concise(std::string& out, const Finding& f, const std::string& p, bool colour) {
    // The path `p` already comes escaped from ReportPaths; only the message is escaped here.
    out +=
        fmt::format("{}:{}:{}: {}\n", p, f.line, f.column,
                    paint_severity(colour, f.severity, fmt::format("{} {}", f.code, escape_control_chars(f.message))));
}

// A 1-based byte column of a source line, as it falls in the line's escaped form.
std::uint64_t shown_column(std::string_view text, std::uint64_t column) {
    const std::uint64_t before = column >= 1 ? column - 1 : 0;
    // A column more than one past the line's end cannot be mapped and is kept as it is.
    if (before > text.size()) return column;
    return escape_control_chars(text.substr(0, before), Kept::Tabs).size() + 1;
}

// Writes the message header, the location, the line before the finding when it exists, the
// finding's line with carets under its span, and a help line that repeats the message, followed by
// a blank line.
void write_full(std::string& out, const Finding& f, const std::string& p, bool colour, const ExcerptFiles& files) {
    const std::string bar = paint_blue(colour, "|");
    const std::string message = escape_control_chars(f.message);
    out += paint_severity(colour, f.severity, fmt::format("{}: {}", f.code, message)) + "\n";
    out += fmt::format("  {} {}:{}:{}\n", paint_blue(colour, "-->"), p, f.line, f.column);
    out += fmt::format("   {}\n", bar);
    const std::vector<std::string>& lines = files.lines_of(f.path);
    const auto exists = [&](std::uint64_t k) { return k >= 1 && k <= lines.size(); };
    if (f.line >= 2 && exists(f.line - 1)) {
        out += fmt::format("{:>4} {} {}\n", f.line - 1, bar, escape_control_chars(lines[f.line - 2], Kept::Tabs));
    }
    if (exists(f.line)) {
        const std::string& raw = lines[f.line - 1];
        const std::string text = escape_control_chars(raw, Kept::Tabs);
        // The finding's columns count bytes of the line as read.
        std::uint64_t column = f.column;
        // Clamping before the mapping keeps the end within the line, so shown_column can map it.
        std::uint64_t end_column = std::min<std::uint64_t>(f.end_column, raw.size() + 1);
        // Columns are remapped only when escaping changed the line; otherwise the byte columns are
        // used directly, so a span from 2 to 5 gives 3 carets.
        if (text != raw) {
            column = shown_column(raw, column);
            end_column = shown_column(raw, end_column);
        }
        std::uint64_t carets = 0;
        if (f.end_line == f.line) {
            // An end past the line's last byte means the end of the line.
            carets = end_column > column ? end_column - column : 0;
        } else {
            // A span that runs onto later lines is marked to the end of this line, counted in
            // characters of the shown line: column 3 on a 10-character line gives 8 carets.
            const std::uint64_t chars = utf8_char_count(text);
            const std::uint64_t skipped = column >= 1 ? column - 1 : 0;
            carets = chars > skipped ? chars - skipped : 0;
        }
        // At least one caret is drawn, even for an empty span or a column past the line's end.
        carets = std::max<std::uint64_t>(carets, 1);
        out += fmt::format("{:>4} {} {}\n", f.line, bar, text);
        // The quoted line's text starts after seven characters (four for the number, a space, the
        // bar, a space), and this row puts five before its spaces, so column + 1 spaces put column
        // 1 under the line's first character.
        out += fmt::format("   {} {}{}\n", bar, std::string(static_cast<std::size_t>(column) + 1, ' '),
                           paint_severity(colour, f.severity, std::string(carets, '^')));
    }
    out += fmt::format("   {}\n", bar);
    out += fmt::format("{} {}\n", paint_bold_yellow(colour, "help:"), message);
    out += "\n";
}

// The same fields as json_object, on one line per finding for JSON Lines; "fix" is always null.
std::string json_line(const Finding& f, const std::string& p) {
    return fmt::format(
        "{{\"code\":\"{}\",\"message\":\"{}\",\"location\":{{\"row\":{},\"column\":{}}},\"end_location\":{{\"row\":{},"
        "\"column\":{}}},\"filename\":\"{}\",\"severity\":\"{}\",\"url\":\"{}\",\"fix\":null}}\n",
        json_escape(f.code), json_escape(f.message), f.line, f.column, f.end_line, f.end_column, json_escape(p),
        json_severity(f.severity), json_escape(rule_url(f.code)));
}

// Title and file go through the property escape, since a ":" or "," there would end the property
// list.
std::string github_line(const Finding& f, const std::string& p) {
    return fmt::format("::{} title={},file={},line={},col={}::{}\n", github_severity(f.severity),
                       github_property_escape(fmt::format("vorlane ({})", f.code)), github_property_escape(p), f.line,
                       f.column, github_message_escape(f.message));
}

// 64-bit FNV-1a with its standard offset basis and prime over the key's bytes. For files below
// root, the key holds the path relative to root, so the fingerprint does not depend on where the
// root is.
std::string fingerprint_of(const Finding& f, const std::string& p) {
    const std::string key = fmt::format("{}:{}:{}:{}", p, f.code, f.line, f.column);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : key) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    // Zero-padded, so every fingerprint has exactly 16 hex digits.
    return fmt::format("{:016x}", hash);
}

std::string json_object(const Finding& f, const std::string& p) {
    return fmt::format(
        "  {{\n"
        "    \"code\": \"{}\",\n"
        "    \"message\": \"{}\",\n"
        "    \"location\": {{ \"row\": {}, \"column\": {} }},\n"
        "    \"end_location\": {{ \"row\": {}, \"column\": {} }},\n"
        "    \"filename\": \"{}\",\n"
        "    \"severity\": \"{}\",\n"
        "    \"url\": \"{}\",\n"
        "    \"fix\": null\n"
        "  }}",
        json_escape(f.code), json_escape(f.message), f.line, f.column, f.end_line, f.end_column, json_escape(p),
        json_severity(f.severity), json_escape(rule_url(f.code)));
}

// GitLab items carry only the start line, and their description is the message without the code.
std::string gitlab_item(const Finding& f, const std::string& p) {
    return fmt::format(
        "  {{\n"
        "    \"check_name\": \"{}\",\n"
        "    \"description\": \"{}\",\n"
        "    \"severity\": \"{}\",\n"
        "    \"fingerprint\": \"{}\",\n"
        "    \"location\": {{\n"
        "      \"path\": \"{}\",\n"
        "      \"lines\": {{ \"begin\": {} }}\n"
        "    }}\n"
        "  }}",
        json_escape(f.code), json_escape(f.message), gitlab_severity(f.severity), fingerprint_of(f, p), json_escape(p),
        f.line);
}

// Each finding becomes one failing test case named by its code, and the failure body repeats it as
// "P:L:C: CODE: MESSAGE".
std::string junit_case(const Finding& f, const std::string& p) {
    return fmt::format(
        "    <testcase name=\"{}\" classname=\"{}\">\n      <failure message=\"{}\">{}</failure>\n    </testcase>\n",
        xml_escape(f.code), xml_escape(p), xml_escape(f.message),
        xml_escape(fmt::format("{}:{}:{}: {}: {}", p, f.line, f.column, f.code, f.message)));
}

// The report path of every finding, computed once per file: findings of one
// file share one text. Findings of a file mostly stand together, so the last
// file's answer is tried first.
class ReportPaths {
public:
    // `for_terminal`: as the human formats write them, control characters escaped.
    ReportPaths(const std::vector<Finding>& findings, const std::filesystem::path& root, bool for_terminal) {
        // slot_of_spelling maps each distinct path spelling to its text's index; its keys view the
        // findings' own paths, which outlive this constructor.
        slot_of_finding_.reserve(findings.size());
        std::unordered_map<std::string_view, std::size_t> slot_of_spelling;
        const std::filesystem::path* last = nullptr;
        for (const Finding& f : findings) {
            const std::filesystem::path& path = f.path;
            // A lookup is needed only when the path changes from the previous finding, and a file
            // that returns later in the list reuses its first text through the map.
            if (last == nullptr || (&path != last && path.native() != last->native())) {
                auto [it, inserted] = slot_of_spelling.try_emplace(path.native(), texts_.size());
                if (inserted) {
                    std::string text = report_path(path, root);
                    // Terminal formats escape control characters in the path once here, so their
                    // writers use it as is; the other formats escape it in their own way.
                    texts_.push_back(for_terminal ? escape_control_chars(text) : std::move(text));
                }
                current_ = it->second;
            }
            last = &path;
            // Every finding gets exactly one slot, so of(i) is valid for each index of the list
            // given.
            slot_of_finding_.push_back(current_);
        }
    }

    const std::string& of(std::size_t finding) const { return texts_[slot_of_finding_[finding]]; }

private:
    std::vector<std::string> texts_;
    std::vector<std::size_t> slot_of_finding_;
    std::size_t current_ = 0;
};

// Findings formatted this many at a time by each thread, written in order.
constexpr std::size_t kChunk = 2048;

// Writes `piece(i, out)` for every i in [0, count) to `sink` in index order:
// pieces are formatted side by side in chunks, a batch of chunks at a time, so
// neither the whole report nor one buffer that keeps growing is ever held.
template <typename Piece>
void write_pieces(std::size_t count, const ReportSink& sink, Piece&& piece) {
    // Example: with 8 threads a batch is 16384 pieces, so 20000 pieces run as one batch of 8
    // chunks, then one of 3616 pieces in 2 chunks.
    const std::size_t threads = usable_cpu_count();
    const std::size_t batch = kChunk * threads;
    std::vector<std::string> chunks;
    for (std::size_t first = 0; first < count; first += batch) {
        const std::size_t size = std::min(batch, count - first);
        // Each chunk string is written by one task only, so the threads share no buffer; assign
        // also clears the previous batch's text.
        chunks.assign((size + kChunk - 1) / kChunk, std::string{});
        parallel_for(chunks.size(), [&](std::size_t c) {
            const std::size_t from = first + c * kChunk;
            const std::size_t to = std::min(from + kChunk, first + size);
            for (std::size_t i = from; i < to; ++i) piece(i, chunks[c]);
        });
        // Chunks are sent in index order once the whole batch is done, so the output order does
        // not depend on the threads.
        for (const std::string& chunk : chunks) sink(chunk);
    }
}

// "[\n" items joined by ",\n" "\n]\n", or "[]\n" without items.
template <typename Item>
void write_json_array(const std::vector<Finding>& findings, const ReportSink& sink, Item&& item) {
    // Without findings the array is written as "[]" on one line rather than an empty bracket pair.
    if (findings.empty()) {
        sink("[]\n");
        return;
    }
    sink("[\n");
    write_pieces(findings.size(), sink, [&](std::size_t i, std::string& out) {
        // Each item carries its own separator, decided by its index alone, so no trailing comma
        // appears, wherever a chunk starts.
        if (i > 0) out += ",\n";
        out += item(i);
    });
    sink("\n]\n");
}

// Findings of one file that are not adjacent still land in one group, since the map is keyed by
// path; groups come out in PathKey order, not in report order.
void write_grouped(const std::vector<Finding>& findings, const ReportPaths& paths, bool colour,
                   const ReportSink& sink) {
    // Files in path order, each file's findings in report order.
    std::map<PathKey, std::vector<std::size_t>> groups;
    const std::filesystem::path* last = nullptr;
    std::vector<std::size_t>* group = nullptr;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const std::filesystem::path& path = findings[i].path;
        // The group changes only when the path does; the first pass always sets it, because last
        // starts null.
        if (last == nullptr || (&path != last && path.native() != last->native())) group = &groups[PathKey(path)];
        last = &path;
        group->push_back(i);
    }
    std::vector<const std::vector<std::size_t>*> ordered;
    ordered.reserve(groups.size());
    for (const auto& [key, members] : groups) ordered.push_back(&members);
    // Each group is one piece, so a file's block is formatted by one thread; its header uses the
    // path text of the group's first finding.
    write_pieces(ordered.size(), sink, [&](std::size_t g, std::string& out) {
        const std::vector<std::size_t>& members = *ordered[g];
        out += paint_bold(colour, paths.of(members.front())) + "\n";
        for (std::size_t i : members) {
            const Finding& f = findings[i];
            out += fmt::format(
                "{} {}\n", paint_dim(colour, fmt::format("  {}:{}", f.line, f.column)),
                paint_severity(colour, f.severity, fmt::format("{} {}", f.code, escape_control_chars(f.message))));
        }
        out += "\n";
    });
}

}  // namespace

std::string rule_url(std::string_view code) {
    std::string url(RULES_URL_BASE);
    for (char c : code) url += c == '/' ? '-' : c;
    return url;
}

// Both paths are normalised and compared component by component; on the first mismatch, or when
// the path has fewer components than the root, the whole given path is returned. Example: root /p,
// path /p/src/a.py gives "src/a.py"; /q/a.py stays "/q/a.py".
std::string report_path(const std::filesystem::path& path, const std::filesystem::path& root) {
    const std::filesystem::path full = normalize_components(path);
    const std::filesystem::path base = normalize_components(root);
    auto p = full.begin();
    auto r = base.begin();
    for (; r != base.end(); ++r, ++p) {
        if (p == full.end() || p->native() != r->native()) return to_valid_utf8(path.native());
    }
    std::filesystem::path rest;
    for (; p != full.end(); ++p) rest /= *p;
    // A file given outside any project is the root itself; an empty name would
    // leave the report without a file, so it keeps its own name.
    if (rest.empty()) rest = full.filename();
    // When the path has no file name either, the whole given path is shown.
    if (rest.empty()) return to_valid_utf8(path.native());
    return to_valid_utf8(rest.native());
}

// Uses the unescaped report path, the same text gitlab_item hashes, since GitLab is not a terminal
// format.
std::string gitlab_fingerprint(const Finding& f, const std::filesystem::path& root) {
    return fingerprint_of(f, report_path(f.path, root));
}

void write_check_report(const std::vector<Finding>& findings, OutputFormat format, bool colour,
                        const std::filesystem::path& root, const ReportSink& sink) {
    // Pylint counts with the human formats here, so its path is escaped too, though it takes no
    // colour.
    const bool for_terminal = format == OutputFormat::Concise || format == OutputFormat::Full ||
                              format == OutputFormat::Grouped || format == OutputFormat::Pylint;
    const ReportPaths paths(findings, root, for_terminal);
    const auto each = [&](auto&& line) {
        write_pieces(findings.size(), sink,
                     [&](std::size_t i, std::string& out) { line(findings[i], paths.of(i), out); });
    };
    switch (format) {
        case OutputFormat::Concise:
            each([&](const Finding& f, const std::string& p, std::string& out) { write_concise(out, f, p, colour); });
            break;
        case OutputFormat::Full: {
            // The files are read once, before formatting begins, and stay alive until the last
            // piece is written.
            const ExcerptFiles files(findings);
            each([&](const Finding& f, const std::string& p, std::string& out) {
                write_full(out, f, p, colour, files);
            });
            break;
        }
        case OutputFormat::Json:
            write_json_array(findings, sink, [&](std::size_t i) { return json_object(findings[i], paths.of(i)); });
            break;
        case OutputFormat::JsonLines:
            each([](const Finding& f, const std::string& p, std::string& out) { out += json_line(f, p); });
            break;
        case OutputFormat::Github:
            each([](const Finding& f, const std::string& p, std::string& out) { out += github_line(f, p); });
            break;
        case OutputFormat::Gitlab:
            write_json_array(findings, sink, [&](std::size_t i) { return gitlab_item(findings[i], paths.of(i)); });
            break;
        case OutputFormat::Junit:
            // Every finding counts as both a test and a failure, and no errors are reported.
            sink(
                fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"vorlane\" "
                            "tests=\"{}\" failures=\"{}\" errors=\"0\">\n",
                            findings.size(), findings.size()));
            each([](const Finding& f, const std::string& p, std::string& out) { out += junit_case(f, p); });
            sink("  </testsuite>\n</testsuites>\n");
            break;
        case OutputFormat::Grouped: write_grouped(findings, paths, colour, sink); break;
        case OutputFormat::Pylint:
            each([](const Finding& f, const std::string& p, std::string& out) {
                out += fmt::format("{}:{}: [{}] {}\n", p, f.line, f.code, escape_control_chars(f.message));
            });
            break;
    }
}

// Collects the sink's pieces into one string, in the order they arrive.
std::string write_check_report(const std::vector<Finding>& findings, OutputFormat format, bool colour,
                               const std::filesystem::path& root) {
    std::string out;
    write_check_report(findings, format, colour, root, [&](std::string_view piece) { out.append(piece); });
    return out;
}

}  // namespace vorlane
