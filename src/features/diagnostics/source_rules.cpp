/*
 * Turns the calls extracted from source files into diagnostics. source_diagnostics walks the calls
 * in order and first reports any extraction issue through EXTRACT_ISSUE_RULES, indexed by the
 * issue's enum value. It then hands each call that has both a literal msgid and that msgid's range
 * to check_msgid, which consults the catalog index. A compile-time check ties the rule array to
 * the shared code table, so both give the same code, severity and message.
 */
#include "features/diagnostics/source_rules.h"

#include "catalog/catalog_index.h"
#include "catalog/catalog_key.h"

#include <fmt/format.h>

#include <string>

namespace vorlane {

namespace {

// Holds only if each rule sits at the index of its issue's enum value and the last table row
// carrying its code has the same severity and message.
constexpr bool issue_rules_match_code_table() {
    for (std::size_t i = 0; i < EXTRACT_ISSUE_RULES.size(); ++i) {
        const ExtractIssueRule& rule = EXTRACT_ISSUE_RULES[i];
        if (static_cast<std::size_t>(rule.issue) != i) return false;
        bool found = false;
        for (const DiagnosticCodeInfo& row : DIAGNOSTIC_CODE_TABLE) {
            if (row.code == rule.code) found = row.severity == rule.severity && row.message == rule.message;
        }
        if (!found) return false;
    }
    return true;
}
static_assert(issue_rules_match_code_table(), "issue rules must follow the ExtractIssue order and the code table");

const DiagnosticCodeInfo& code_info(std::string_view code) {
    // The codes used here are constants of the table; a miss is a programming error.
    return *find_diagnostic_code(code);
}

// Joins with ", ": ["de", "fr"] gives "de, fr"; an empty list gives an empty string.
std::string join_locales(const std::vector<std::string>& locales) {
    std::string joined;
    for (const std::string& locale : locales) {
        if (!joined.empty()) joined += ", ";
        joined += locale;
    }
    return joined;
}

// Requires call.msgid and call.msgid_range to be set, as source_diagnostics checks before calling.
void check_msgid(const ExtractedCall& call, const CatalogIndex& index, std::vector<Diagnostic>& out) {
    const ByteRange& msgid_range = *call.msgid_range;
    const std::string& msgid = *call.msgid;

    // An empty msgid is reported on its own, and no look-up is made for it.
    if (msgid.empty()) {
        const auto& info = code_info("msg/empty-id");
        out.push_back(make_diagnostic(msgid_range, info.code, info.severity, info.message));
        return;
    }
    // Implicit concatenation is reported, but the look-up below still runs.
    if (call.implicit_concat) {
        const auto& info = code_info("msg/implicit-concat");
        out.push_back(make_diagnostic(msgid_range, info.code, info.severity, info.message));
    }

    // The call's domain does not narrow the look-up: entries of any domain count.
    const CatalogKey key{msgid, call.msgctxt};
    // A key with catalog entries is checked only for locales from index.untranslated_locales, and
    // is never reported as unknown.
    if (!index.get(key).empty()) {
        const std::vector<std::string> untranslated = index.untranslated_locales(key);
        if (!untranslated.empty()) {
            const auto& info = code_info("msg/missing-in-locale");
            out.push_back(
                make_formatted_diagnostic(msgid_range, info.code, info.severity,
                                          fmt::format(fmt::runtime(info.message), msgid, join_locales(untranslated))));
        }
        return;
    }
    // Reported unknown only when neither catalogs nor templates hold the key, so a key found only
    // in a template gets no finding.
    if (!index.has_template_entry(key)) {
        const auto& info = code_info("msg/unknown-id");
        out.push_back(make_formatted_diagnostic(msgid_range, info.code, info.severity,
                                                fmt::format(fmt::runtime(info.message), msgid)));
    }
}

}  // namespace

std::vector<Diagnostic> source_diagnostics(const std::vector<ExtractedCall>& calls, const CatalogIndex& index) {
    std::vector<Diagnostic> out;
    // Output follows call order, with each call's issue before its msgid findings.
    for (const ExtractedCall& call : calls) {
        if (call.issue) {
            // The static_assert guarantees that the issue's enum value indexes its own rule.
            const ExtractIssueRule& rule = EXTRACT_ISSUE_RULES[static_cast<std::size_t>(*call.issue)];
            out.push_back(
                make_diagnostic(call.issue_range.value_or(call.range), rule.code, rule.severity, rule.message));
        }
        // Every rule but the issue needs the msgid's own range to sit on.
        if (!call.msgid || !call.msgid_range) continue;
        check_msgid(call, index, out);
    }
    return out;
}

}  // namespace vorlane
