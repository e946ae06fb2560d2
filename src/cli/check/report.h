#pragma once
// The report writer of `vorlane check`: findings in report order become one
// text in one of the nine output formats.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check/finding.h"
#include "cli/command_line.h"

namespace vorlane {

// Base of the rule documentation addresses; set at build time (RULES_URL_BASE).
inline constexpr std::string_view RULES_URL_BASE = VORLANE_RULES_URL_BASE;

// RULES_URL_BASE followed by the code with each "/" replaced by "-".
std::string rule_url(std::string_view code);

// The finding's path relative to `root` (whole when it is not below it, its
// file name when it is `root` itself: a lone file checked outside a project), as
// UTF-8 text with invalid sequences replaced by U+FFFD.
std::string report_path(const std::filesystem::path& path, const std::filesystem::path& root);

// 64-bit FNV-1a of "P:CODE:L:C", as 16 lower-case hex digits (the "gitlab" fingerprint).
std::string gitlab_fingerprint(const Finding& finding, const std::filesystem::path& root);

// Receives the report piece after piece, in order.
using ReportSink = std::function<void(std::string_view piece)>;

// The whole report, handed to `sink` in pieces. Only "concise", "full" and
// "grouped" use `colour`; "full" reads the findings' files for its source
// excerpts, each file at most once. Findings are formatted on all cores; the
// text does not depend on it.
void write_check_report(const std::vector<Finding>& findings, OutputFormat format, bool colour,
                        const std::filesystem::path& root, const ReportSink& sink);

// The same report as one text.
std::string write_check_report(const std::vector<Finding>& findings, OutputFormat format, bool colour,
                               const std::filesystem::path& root);

}  // namespace vorlane
