/*
 * Narrows rule findings to what the user asked for, in two independent passes.
 * apply_diagnostics_config drops codes outside `select` or inside `ignore` and rewrites severities
 * from the `severity` map. filter_noqa splits the document into lines once and asks noqa_keeps,
 * per diagnostic, whether a "# noqa" marker on its start line silences it. Diagnostics without a
 * text code pass the config step untouched and are silenced only by a bare marker.
 */
#include "features/diagnostics/diagnostic_filter.h"

#include <algorithm>

#include "util/lines.h"
#include "util/unicode.h"

namespace vorlane {

namespace {

constexpr std::string_view kNoqaMarker = "# noqa";

// Linear scan with exact, case-sensitive comparison, so a select entry "All" does not select
// everything.
bool contains(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

std::optional<DiagnosticSeverity> severity_from_name(std::string_view name) {
    const std::string lowered = ascii_lower(name);
    if (lowered == "error") return DiagnosticSeverity::Error;
    if (lowered == "warn" || lowered == "warning") return DiagnosticSeverity::Warning;
    if (lowered == "info" || lowered == "information") return DiagnosticSeverity::Information;
    if (lowered == "hint") return DiagnosticSeverity::Hint;
    return std::nullopt;
}

bool reports_code(const DiagnosticsConfig& config, std::string_view code) {
    // Ignore wins over select: with select ["all"] and ignore ["x"], code "x" is not reported.
    return (contains(config.select, "all") || contains(config.select, code)) && !contains(config.ignore, code);
}

std::vector<Diagnostic> apply_diagnostics_config(std::vector<Diagnostic> diagnostics, const DiagnosticsConfig& config) {
    // Looked up once, outside the loop, rather than per diagnostic.
    const bool select_all = contains(config.select, "all");
    std::vector<Diagnostic> kept;
    kept.reserve(diagnostics.size());
    for (Diagnostic& diagnostic : diagnostics) {
        const std::string* code = diagnostic.code_text();
        if (code != nullptr) {
            if (!select_all && !contains(config.select, *code)) continue;
            if (contains(config.ignore, *code)) continue;
            auto severity = config.severity.find(*code);
            // The assigned value is optional, so a configured name that severity_from_name does
            // not recognise leaves the diagnostic with no severity.
            if (severity != config.severity.end()) diagnostic.severity = severity_from_name(severity->second);
        }
        kept.push_back(std::move(diagnostic));
    }
    return kept;
}

bool noqa_keeps(const Diagnostic& diagnostic, const std::vector<std::string_view>& lines) {
    const std::uint32_t line_number = diagnostic.range.start.line;
    // A start line beyond the split lines, such as one after a final LF, keeps the diagnostic.
    if (line_number >= lines.size()) return true;
    const std::string_view line = lines[line_number];
    // Only the first marker on the line is read.
    const std::size_t marker = line.find(kNoqaMarker);
    if (marker == std::string_view::npos) return true;

    std::string_view rest = line.substr(marker + kNoqaMarker.size());
    // The argument runs from the marker to the next '#': for "x # noqa: E1, E2 # why", rest
    // becomes ": E1, E2".
    rest = trim_unicode(rest.substr(0, rest.find('#')));
    if (rest.empty()) return false;  // a bare marker silences everything on its line

    const std::string* code = diagnostic.code_text();
    // Text after the marker that does not start with ':', as in "# noqa-ish", keeps the
    // diagnostic, as does a code list when the diagnostic has no text code.
    if (rest.front() != ':' || code == nullptr) return true;
    std::string_view codes = rest.substr(1);
    // Walks the comma-separated codes, each trimmed: with ": E1, E2" and code "E2", "E1" misses,
    // then " E2" has no comma left and matches.
    while (true) {
        const std::size_t comma = codes.find(',');
        if (trim_unicode(codes.substr(0, comma)) == *code) return false;
        if (comma == std::string_view::npos) return true;
        codes.remove_prefix(comma + 1);
    }
}

std::vector<Diagnostic> filter_noqa(std::vector<Diagnostic> diagnostics, std::string_view text) {
    // Fast path: with no marker anywhere, the text is never split.
    if (text.find(kNoqaMarker) == std::string_view::npos) return diagnostics;
    const std::vector<std::string_view> lines = split_lines_lf(text);
    // erase_if keeps the surviving diagnostics in their original order.
    std::erase_if(diagnostics, [&](const Diagnostic& diagnostic) { return !noqa_keeps(diagnostic, lines); });
    return diagnostics;
}

}  // namespace vorlane
