#pragma once
// What the user sees of the rules' findings: the configured filter (`select`,
// `ignore`, `severity`) and the "# noqa" suppression of source lines.
#include <optional>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "features/diagnostics/diagnostic.h"

namespace vorlane {

// Keeps the diagnostics that `select` (unless it holds "all") and `ignore`
// let through, in their order, and replaces the severity of codes listed in
// `severity`. A diagnostic without a text code passes unchanged.
std::vector<Diagnostic> apply_diagnostics_config(std::vector<Diagnostic> diagnostics, const DiagnosticsConfig& config);

// Whether `select` (unless it holds "all") and `ignore` let `code` through.
bool reports_code(const DiagnosticsConfig& config, std::string_view code);

// The severity a configured name stands for ("error", "warn"/"warning",
// "info"/"information", "hint", ASCII case ignored); none for any other name.
std::optional<DiagnosticSeverity> severity_from_name(std::string_view name);

// Drops the diagnostics that a "# noqa" marker on their start line silences:
// a bare marker silences all of them, "# noqa: code, code" the listed codes.
// `text` is the document the diagnostics were computed from.
std::vector<Diagnostic> filter_noqa(std::vector<Diagnostic> diagnostics, std::string_view text);

// The decision of filter_noqa for one diagnostic, given the document's lines
// (split at LF, a CR before it dropped, no empty line after a final LF).
bool noqa_keeps(const Diagnostic& diagnostic, const std::vector<std::string_view>& lines);

}  // namespace vorlane
