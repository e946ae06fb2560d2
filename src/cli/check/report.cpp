#include "cli/check/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>

#include "cli/check/paint.h"
#include "cli/check/report_escape.h"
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

std::string_view github_severity(std::uint32_t severity) {
    switch (severity) {
        case 1: return "error";
        case 2: return "warning";
        default: return "notice";
    }
}

std::string_view gitlab_severity(std::uint32_t severity) {
    switch (severity) {
        case 1: return "critical";
        case 2: return "minor";
        default: return "info";
    }
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t hit = text.find(from, start);
        out.append(text.substr(start, hit == std::string_view::npos ? std::string_view::npos : hit - start));
        if (hit == std::string_view::npos) break;
        out.append(to);
        start = hit + from.size();
    }
    return out;
}

// Lines of the files quoted by the "full" report, each file read once.
class ExcerptFiles {
public:
    const std::vector<std::string>& lines_of(const std::filesystem::path& path) {
        auto [it, inserted] = cache_.try_emplace(PathKey(path));
        if (inserted) {
            Result<std::string> text = read_file(path);
            if (text && is_valid_utf8(*text)) {
                for (std::string_view line : split_lines_lf(*text)) it->second.emplace_back(line);
            }
        }
        return it->second;
    }

private:
    std::map<PathKey, std::vector<std::string>> cache_;
};

void write_concise(std::string& out, const Finding& f, const std::string& p, bool colour) {
    out += fmt::format("{}:{}:{}: {}\n", p, f.line, f.column,
                       paint_severity(colour, f.severity, fmt::format("{} {}", f.code, f.message)));
}

void write_full(std::string& out, const Finding& f, const std::string& p, bool colour, ExcerptFiles& files) {
    const std::string bar = paint_blue(colour, "|");
    out += paint_severity(colour, f.severity, fmt::format("{}: {}", f.code, f.message)) + "\n";
    out += fmt::format("  {} {}:{}:{}\n", paint_blue(colour, "-->"), p, f.line, f.column);
    out += fmt::format("   {}\n", bar);
    const std::vector<std::string>& lines = files.lines_of(f.path);
    const auto exists = [&](std::uint64_t k) { return k >= 1 && k <= lines.size(); };
    if (f.line >= 2 && exists(f.line - 1)) out += fmt::format("{:>4} {} {}\n", f.line - 1, bar, lines[f.line - 2]);
    if (exists(f.line)) {
        const std::string& text = lines[f.line - 1];
        std::uint64_t carets = 0;
        if (f.end_line == f.line) {
            // An end past the line's last byte means the end of the line.
            const std::uint64_t end_column = std::min<std::uint64_t>(f.end_column, text.size() + 1);
            carets = end_column > f.column ? end_column - f.column : 0;
        } else {
            const std::uint64_t chars = utf8_char_count(text);
            const std::uint64_t skipped = f.column >= 1 ? f.column - 1 : 0;
            carets = chars > skipped ? chars - skipped : 0;
        }
        carets = std::max<std::uint64_t>(carets, 1);
        out += fmt::format("{:>4} {} {}\n", f.line, bar, text);
        out += fmt::format("   {} {}{}\n", bar, std::string(static_cast<std::size_t>(f.column) + 1, ' '),
                           paint_severity(colour, f.severity, std::string(carets, '^')));
    }
    out += fmt::format("   {}\n", bar);
    out += fmt::format("{} {}\n", paint_bold_yellow(colour, "help:"), f.message);
    out += "\n";
}

std::string json_line(const Finding& f, const std::string& p) {
    return fmt::format(
        "{{\"code\":\"{}\",\"message\":\"{}\",\"location\":{{\"row\":{},\"column\":{}}},\"end_location\":{{\"row\":{},"
        "\"column\":{}}},\"filename\":\"{}\",\"severity\":\"{}\",\"url\":\"{}\",\"fix\":null}}\n",
        json_escape(f.code), json_escape(f.message), f.line, f.column, f.end_line, f.end_column, json_escape(p),
        json_severity(f.severity), json_escape(rule_url(f.code)));
}

std::string github_line(const Finding& f, const std::string& p) {
    return fmt::format("::{} title=vorlane ({}),file={},line={},col={}::{}\n", github_severity(f.severity), f.code, p,
                       f.line, f.column, replace_all(f.message, "\n", "%0A"));
}

std::string gitlab_item(const Finding& f, const std::filesystem::path& root) {
    const std::string p = report_path(f.path, root);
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
        json_escape(f.code), json_escape(f.message), gitlab_severity(f.severity), gitlab_fingerprint(f, root),
        json_escape(p), f.line);
}

std::string junit_case(const Finding& f, const std::string& p) {
    return fmt::format(
        "    <testcase name=\"{}\" classname=\"{}\">\n      <failure message=\"{}\">{}</failure>\n    </testcase>\n",
        xml_escape(f.code), xml_escape(p), xml_escape(f.message),
        xml_escape(fmt::format("{}:{}:{}: {}: {}", p, f.line, f.column, f.code, f.message)));
}

// "[\n" items joined by ",\n" "\n]\n", or "[]\n" without items.
template <typename Item>
std::string json_array(const std::vector<Finding>& findings, Item&& item) {
    if (findings.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        if (i > 0) out += ",\n";
        out += item(findings[i]);
    }
    out += "\n]\n";
    return out;
}

void write_grouped(std::string& out, const std::vector<Finding>& findings, bool colour,
                   const std::filesystem::path& root) {
    std::map<PathKey, std::vector<const Finding*>> groups;
    for (const Finding& f : findings) groups[PathKey(f.path)].push_back(&f);
    for (const auto& [key, members] : groups) {
        out += paint_bold(colour, report_path(members.front()->path, root)) + "\n";
        for (const Finding* f : members) {
            out += fmt::format("{} {}\n", paint_dim(colour, fmt::format("  {}:{}", f->line, f->column)),
                               paint_severity(colour, f->severity, fmt::format("{} {}", f->code, f->message)));
        }
        out += "\n";
    }
}

}  // namespace

std::string rule_url(std::string_view code) {
    std::string url(RULES_URL_BASE);
    for (char c : code) url += c == '/' ? '-' : c;
    return url;
}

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
    if (rest.empty()) return to_valid_utf8(path.native());
    return to_valid_utf8(rest.native());
}

std::string finding_json_object(const Finding& f, const std::filesystem::path& root) {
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
        json_escape(f.code), json_escape(f.message), f.line, f.column, f.end_line, f.end_column,
        json_escape(report_path(f.path, root)), json_severity(f.severity), json_escape(rule_url(f.code)));
}

std::string gitlab_fingerprint(const Finding& f, const std::filesystem::path& root) {
    const std::string key = fmt::format("{}:{}:{}:{}", report_path(f.path, root), f.code, f.line, f.column);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : key) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return fmt::format("{:016x}", hash);
}

std::string write_check_report(const std::vector<Finding>& findings, OutputFormat format, bool colour,
                               const std::filesystem::path& root) {
    std::string out;
    switch (format) {
        case OutputFormat::Concise:
            for (const Finding& f : findings) write_concise(out, f, report_path(f.path, root), colour);
            break;
        case OutputFormat::Full: {
            ExcerptFiles files;
            for (const Finding& f : findings) write_full(out, f, report_path(f.path, root), colour, files);
            break;
        }
        case OutputFormat::Json:
            out = json_array(findings, [&](const Finding& f) { return finding_json_object(f, root); });
            break;
        case OutputFormat::JsonLines:
            for (const Finding& f : findings) out += json_line(f, report_path(f.path, root));
            break;
        case OutputFormat::Github:
            for (const Finding& f : findings) out += github_line(f, report_path(f.path, root));
            break;
        case OutputFormat::Gitlab:
            out = json_array(findings, [&](const Finding& f) { return gitlab_item(f, root); });
            break;
        case OutputFormat::Junit:
            out = fmt::format(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"vorlane\" "
                "tests=\"{}\" failures=\"{}\" errors=\"0\">\n",
                findings.size(), findings.size());
            for (const Finding& f : findings) out += junit_case(f, report_path(f.path, root));
            out += "  </testsuite>\n</testsuites>\n";
            break;
        case OutputFormat::Grouped: write_grouped(out, findings, colour, root); break;
        case OutputFormat::Pylint:
            for (const Finding& f : findings) {
                out += fmt::format("{}:{}: [{}] {}\n", report_path(f.path, root), f.line, f.code, f.message);
            }
            break;
    }
    return out;
}

}  // namespace vorlane
