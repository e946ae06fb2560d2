// PO text through the parser, the loader and the block scan: never a crash or
// a hang; a failure is "line N: cause" (N a line of the text) or the metadata
// message; the loader's single pass agrees with its separate public steps;
// blocks come in text order with sane line spans.
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/loader.h"
#include "catalog/po_parser.h"
#include "fuzz_support.h"
#include "util/lines.h"
#include "util/po_edit.h"

namespace {

using namespace vorlane;
using vorlane::fuzz::require;

// "line N: cause" with 1 <= N <= the number of lines (a fault may be reported
// on the line after the last one, when the text ends inside an entry).
bool is_line_error(std::string_view error, std::size_t line_count) {
    if (!error.starts_with("line ")) return false;
    std::size_t pos = 5;
    std::uint64_t number = 0;
    const std::size_t digits_start = pos;
    // At most 12 digits are read, so number cannot overflow; a longer run stops the loop on a
    // digit, and the ": " test below then fails.
    while (pos < error.size() && error[pos] >= '0' && error[pos] <= '9' && pos - digits_start < 12) {
        number = number * 10 + static_cast<std::uint64_t>(error[pos] - '0');
        ++pos;
    }
    if (pos == digits_start || !error.substr(pos).starts_with(": ") || error.size() == pos + 2) return false;
    return number >= 1 && number <= line_count + 1;
}

// Counts LF plus one, so empty text is one line and "a\nb\n" is three.
std::size_t count_lines(std::string_view text) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

void check_parse(std::string_view text) {
    auto parsed = parse_po(text);
    // A successful parse is not inspected here; only the shape of a failure is checked.
    if (parsed) return;
    const std::string error = parsed.error().text();
    require(error == kPoMetadataError || is_line_error(error, count_lines(text)),
            "parse error is \"line N: cause\" or the metadata message: " + error);
}

void check_load(std::string_view text) {
    const std::filesystem::path path = "fuzz/de/LC_MESSAGES/f.po";
    const std::string prefix = path.string() + ": ";
    // The load error must be the path, then ": ", then a cause of the same shape that parse errors
    // have.
    auto loaded = load_catalog_text(text, path, "de", "f");
    if (!loaded) {
        const std::string error = loaded.error().message();
        require(error.starts_with(prefix), "load error names the path: " + error);
        const std::string_view cause = std::string_view(error).substr(prefix.size());
        require(cause == kPoMetadataError || is_line_error(cause, count_lines(text)),
                "load error cause is \"line N: cause\" or the metadata message: " + error);
        require(loaded.error().line <= count_lines(text), "load error line lies in the text: " + error);
        // If the plain parser accepted a text that the loader rejects, the loader has failed on
        // valid input.
        require(!parse_po(text), "a text that parses also loads");
        return;
    }
    auto parsed = parse_po_text(text, path);
    require(static_cast<bool>(parsed), "a text that loads also parses with the header retry");
    // Rebuilds the catalog from the parsed entries and the scanned entry lines and compares it
    // with the single-pass result; parsed is moved out here and not used again.
    require(build_catalog_from_po(std::move(*parsed), scan_po_entry_lines(text), text, path, "de", "f") == *loaded,
            "the load's single pass agrees with the separate steps");
    const std::size_t line_count = count_lines(text);
    for (const CatalogEntry& entry : *loaded) {
        require(entry.line <= line_count, "an entry's line is a line of the text");
        // A plural entry may have an empty msgstr, but a singular one may not.
        require(!entry.msgstr.empty() || entry.msgid_plural.has_value(), "a singular entry has its msgstr");
        require(!entry.msgctxt || !entry.msgctxt->empty(), "a context is never present and empty");
        require(entry.path == path, "an entry carries the path it was loaded under");
    }
}

void check_blocks(std::string_view text) {
    const std::vector<std::string_view> lines = split_lines_lf(text);
    bool first = true;
    std::uint32_t previous_end = 0;
    for (const PoBlock& block : scan_po_blocks(text)) {
        require(block.first_line <= block.msgid_line, "a block starts at or above its msgid");
        require(block.msgid_line < block.msgstr_first_line, "the msgstr run follows the msgid");
        require(block.msgstr_first_line <= block.msgstr_last_line, "the msgstr run is not empty");
        // The chain msgid_line < msgstr_first_line <= msgstr_last_line < lines.size() puts
        // msgid_line inside lines before it is indexed below.
        require(block.msgstr_last_line < lines.size(), "a block ends on a line of the text");
        require(block.msgstr_count >= 1, "a block has a msgstr line");
        require(block.has_plural == block.plural_line.has_value(), "plural line set exactly for plural blocks");
        require(lines[block.msgid_line].starts_with("msgid \""), "the msgid line starts with msgid and a quote");
        if (block.flags_line) {
            // The flags line equals first_line, which is at most msgid_line, so indexing it stays
            // in range.
            require(*block.flags_line == block.first_line, "the flags line starts the block");
            require(lines[*block.flags_line].starts_with("#,"), "the flags line is a #, comment");
        }
        if (block.msgctxt_line) {
            // The && tests the line order before reading lines at that index.
            require(*block.msgctxt_line < block.msgid_line && lines[*block.msgctxt_line].starts_with("msgctxt"),
                    "the msgctxt keyword line stands above the msgid");
        }
        if (!first) require(block.first_line > previous_end, "blocks come in text order and never share a line");
        previous_end = block.msgstr_last_line;
        first = false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = vorlane::fuzz::as_text(data, size);
    // The three checks run one after another on the same text, and the function always returns 0.
    check_parse(text);
    check_load(text);
    check_blocks(text);
    return 0;
}
