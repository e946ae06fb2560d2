/*
 * Finds the "#:" reference comments line by line, splits each into tokens at whitespace, and turns
 * every "path:line" token whose path exists into a link. is_line_number vets the part after the
 * last colon. resolve tries the catalog's directory, then the root, and tidies the path it finds.
 * path_to_uri then gives the target, and the link's range covers the token in byte columns of its
 * own line.
 */
#include "features/document_link.h"

#include <cstdint>
#include <system_error>

#include "util/lines.h"
#include "util/unicode.h"
#include "util/uri.h"

namespace vorlane {

namespace {

// Every ASCII whitespace character except vertical tab separates tokens; a token runs until the
// next one of these.
bool is_token_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_line_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // The bound is checked after each digit, so a long run of digits stops before the 64-bit
        // value can overflow: "4294967296" fails at its last digit.
        if (value > 0xFFFFFFFFull) return false;
    }
    // "0" and "+0" are not line numbers.
    return value != 0;
}

bool path_exists(const std::filesystem::path& path) {
    std::error_code error;
    // An error while checking counts as absent, so such a path gives no link.
    return std::filesystem::exists(path, error) && !error;
}

// The first base under which the path part exists. "." and ".." steps are
// taken out of the link when the shorter path names an existing file too
// (through a linked directory it may not).
std::optional<std::filesystem::path> resolve(std::string_view path_part, const std::filesystem::path& catalog_dir,
                                             const std::optional<std::filesystem::path>& root) {
    const std::filesystem::path part(path_part);
    const auto tidy = [](const std::filesystem::path& path) {
        std::filesystem::path normal = path.lexically_normal();
        return path_exists(normal) ? normal : path;
    };
    std::filesystem::path candidate = catalog_dir / part;
    // catalog_dir is tried first, so a path that exists under both bases links to the one next to
    // the catalog.
    if (path_exists(candidate)) return tidy(candidate);
    if (!root) return std::nullopt;
    candidate = *root / part;
    if (path_exists(candidate)) return tidy(candidate);
    return std::nullopt;
}

}  // namespace

std::vector<DocumentLinkTarget> document_links(std::string_view text, const std::filesystem::path& catalog_dir,
                                               const std::optional<std::filesystem::path>& root) {
    std::vector<DocumentLinkTarget> links;
    const std::vector<std::string_view> lines = split_lines(text);
    for (std::size_t line_number = 0; line_number < lines.size(); ++line_number) {
        const std::string_view line = lines[line_number];
        const std::string_view trimmed = trim_unicode_start(line);
        if (!trimmed.starts_with("#:")) continue;
        // The column just after "#:" in the untrimmed line is the leading bytes trimmed away plus
        // 2, so token columns are positions in `line` itself.
        const std::size_t references_start = line.size() - trimmed.size() + 2;
        std::size_t i = references_start;
        while (i < line.size()) {
            while (i < line.size() && is_token_separator(line[i])) ++i;
            const std::size_t start = i;
            while (i < line.size() && !is_token_separator(line[i])) ++i;
            // This is reached only when separators run to the end of the line.
            if (start == i) break;
            const std::string_view token = line.substr(start, i - start);
            // rfind takes the last colon, so "C:/src/a.py:12" keeps "C:/src/a.py" as its path; a
            // colon at 0 means an empty path.
            const std::size_t colon = token.rfind(':');
            if (colon == std::string_view::npos || colon == 0) continue;
            if (!is_line_number(token.substr(colon + 1))) continue;
            const auto resolved = resolve(token.substr(0, colon), catalog_dir, root);
            if (!resolved) continue;
            auto uri = path_to_uri(*resolved);
            if (!uri) continue;
            const auto row = static_cast<std::uint32_t>(line_number);
            links.push_back(DocumentLinkTarget{
                ByteRange{{row, static_cast<std::uint32_t>(start)}, {row, static_cast<std::uint32_t>(i)}},
                std::move(*uri)});
        }
    }
    return links;
}

}  // namespace vorlane
