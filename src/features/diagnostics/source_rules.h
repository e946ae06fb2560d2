#pragma once
// The rules over the gettext calls of one source document ("msg/..." codes).
#include "extract/extracted_call.h"
#include "features/diagnostics/diagnostic.h"

#include <array>
#include <vector>

namespace vorlane {

class CatalogIndex;

// What each ExtractIssue reports, in the order of the ExtractIssue values.
struct ExtractIssueRule {
    ExtractIssue issue;
    std::string_view code;
    DiagnosticSeverity severity;
    std::string_view message;
};
inline constexpr std::array<ExtractIssueRule, 3> EXTRACT_ISSUE_RULES{{
    {ExtractIssue::FstringInCall, "msg/fstring-in-call", DiagnosticSeverity::Warning,
     "f-string is interpolated before _(); the catalog never sees this template"},
    {ExtractIssue::FormatBeforeCall, "msg/format-before-call", DiagnosticSeverity::Warning,
     "the string is formatted before _(); pass placeholders through gettext instead"},
    {ExtractIssue::NonConstantId, "msg/non-constant-id", DiagnosticSeverity::Information,
     "msgid must be a string literal; pybabel extract cannot read this argument"},
}};

// The diagnostics of one document's calls, in call order; per call: the
// issue, the implicit concatenation, then the look-up result or the empty id.
std::vector<Diagnostic> source_diagnostics(const std::vector<ExtractedCall>& calls, const CatalogIndex& index);

}  // namespace vorlane
