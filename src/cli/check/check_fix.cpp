#include "cli/check/check_fix.h"

#include <fmt/format.h>

#include <filesystem>
#include <utility>

#include "catalog/discovery.h"
#include "cli/check/check_paths.h"
#include "cli/write_text.h"
#include "features/code_action/catalog_fixes.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

void report_changed(const std::filesystem::path& path, std::FILE* err) {
    write_line(err, fmt::format("error: {} changed while it was checked; not fixed", display_path(path)));
}

// Applies the fixes of one catalog; false when it had to be left alone
// because it changed, the fixes were refused or writing failed (reported on `err`).
bool fix_catalog(const std::filesystem::path& path, const std::vector<FixRequest>& requests, const FileRead& as_read,
                 std::FILE* err) {
    // Read again: the file may have been saved since the check read it, and
    // the findings' lines would then point at other entries.
    Result<FileRead> now = read_file_with_identity(path);
    if (!now) return true;  // gone or unreadable: nothing to fix
    if (now->bytes != as_read.bytes || now->identity != as_read.identity) {
        report_changed(path, err);
        return false;
    }
    if (!is_valid_utf8(now->bytes)) return true;
    const std::optional<LocaleDomain> locale_domain = catalog_locale_domain(path);
    if (!locale_domain) return true;
    // One read: the entries, the edits and the new text all come from these bytes.
    Result<std::optional<std::string>> fixed =
        fix_catalog_text(now->bytes, path, locale_domain->locale, locale_domain->domain, requests);
    if (!fixed) {
        // The fixes were refused as unsafe (the text is "PATH: CAUSE"); the file stays as it is.
        write_line(err, "error: " + fixed.error());
        return false;
    }
    if (!*fixed) return true;  // nothing to change
    auto written = write_file_atomic(path, **fixed, now->identity);
    if (!written) {
        if (written.error().replaced) {
            report_changed(path, err);
        } else {
            write_line(err, fmt::format("error: {}: {}", display_path(path), written.error().message));
        }
        return false;
    }
    return true;
}

}  // namespace

bool apply_fixes(const std::vector<Finding>& findings, const std::map<PathKey, FileRead>& as_read, std::FILE* err) {
    std::map<PathKey, std::pair<std::filesystem::path, std::vector<FixRequest>>> by_catalog;
    for (const Finding& finding : findings) {
        if (!is_fixable_code(finding.code)) continue;
        auto& slot = by_catalog[PathKey(finding.path.get())];
        if (slot.second.empty()) slot.first = finding.path;
        slot.second.push_back(FixRequest{finding.line == 0 ? 0 : finding.line - 1, finding.code});
    }
    bool all_written = true;
    for (const auto& [key, catalog] : by_catalog) {
        auto read = as_read.find(key);
        if (read == as_read.end()) continue;  // not a catalog the check loaded: its lines say nothing
        if (!fix_catalog(catalog.first, catalog.second, read->second, err)) all_written = false;
    }
    return all_written;
}

}  // namespace vorlane
