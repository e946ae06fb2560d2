// The writer of literals inside f-string replacement fields. For every value
// and every kind of enclosing f-string: a literal it writes holds no
// backslash, CR or NUL, and put in place of the old one the extractor reads
// the call's msgid as the value and finds the same f-strings around it
// (nothing closed early, nothing opened). Content it writes right after the
// old literal's opening quotes reads back as the value followed by what the
// literal held, again in the same f-strings. In an f-string whose closing
// quotes are not typed yet, both also hold once they are typed at the end of
// the line. Neither crashes on any old literal or surroundings.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extract/fstring_fields.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "features/rename/field_literal.h"
#include "fuzz_support.h"
#include "util/utf8.h"

namespace {

using namespace vorlane;
using vorlane::fuzz::require;

// One call of `_` with the msgid "old" in each kind of field; the last ones
// in f-strings not closed yet, with what closes them.
struct FieldSource {
    std::string_view text;
    std::string_view closing = {};
};
constexpr std::array<FieldSource, 17> kSources = {{
    {"f\"{_('old')}\""},
    {"f'{_(\"old\")}'"},
    {"f\"\"\"{_('old')}\"\"\""},
    {"f'''{_(\"old\")}'''"},
    {"f\"\"\"{_('''old''')}\"\"\""},
    {"f'''{_(\"\"\"old\"\"\")}'''"},
    {"f\"{v:{_('old')}}\""},
    {"rf'{_(\"old\")}'"},
    {"f\"\"\"{f'{_(\"old\")}'}\"\"\""},
    {"f'''{f\"\"\"{_('old')}\"\"\"}'''"},
    {"f\"\"\"a\n{_('old')}\nb\"\"\""},
    {"f\"a\" f\"\"\"{_(\"old\")}\"\"\""},
    {"d = f\"{_('old')}", "\""},
    {"d = f'{_(\"old\")}\ne = 1", "'"},
    {"d = f\"\"\"\n{_('old')}", "\"\"\""},
    {"d = f'''\nhead {_(\"old\")}\ne = 1\n", "'''"},
    {"d = f\"\"\"{f'{_(\"old\")}", "'}\"\"\""},
}};

struct Site {
    std::string closing;  // typed at the end of the call's line to close the f-strings around it
    std::string before;
    std::string literal;
    std::string after;
    std::vector<StringQuotes> enclosing;
};

// The text around the one call's msgid, and the f-strings around it.
Site site_of(const FieldSource& field_source) {
    const std::string_view source = field_source.text;
    const std::vector<ExtractedCall> calls = extract_python(source, KeywordMap{});
    require(calls.size() == 1 && calls[0].msgid_range, "each source holds one call with a msgid");
    std::vector<std::size_t> row_starts{0};
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\n') row_starts.push_back(i + 1);
    }
    const ByteRange range = *calls[0].msgid_range;
    const std::size_t start = row_starts[range.start.line] + range.start.byte_column;
    const std::size_t end = row_starts[range.end.line] + range.end.byte_column;
    Site site{std::string(field_source.closing), std::string(source.substr(0, start)),
              std::string(source.substr(start, end - start)), std::string(source.substr(end)),
              fstrings_around(source, {&range, 1}).front()};
    require(!site.enclosing.empty(), "each source's call is in a field");
    return site;
}

// Requires that `source` holds one call, whose msgid is `msgid`, in the
// f-strings `enclosing`.
void require_reads(const std::string& source, const std::string& msgid, const std::vector<StringQuotes>& enclosing,
                   std::string_view what) {
    const std::vector<ExtractedCall> calls = extract_python(source, KeywordMap{});
    require(calls.size() == 1 && calls[0].msgid == msgid && calls[0].msgid_range, what);
    require(fstrings_around(source, {&*calls[0].msgid_range, 1}).front() == enclosing, what);
}

// Requires the same of `before + written + after`, and when the f-strings
// around are not closed yet, also once their closing quotes are typed at
// the end of the line after `written`.
void require_reads_closed(const Site& site, const std::string& before, const std::string& written,
                          const std::string& after, const std::string& msgid, std::string_view what) {
    require_reads(before + written + after, msgid, site.enclosing, what);
    if (site.closing.empty()) return;
    std::string closed_after = after;
    closed_after.insert(std::min(closed_after.find('\n'), closed_after.size()), site.closing);
    require_reads(before + written + closed_after, msgid, site.enclosing, what);
}

void check_literal(const Site& site, const std::string& value) {
    const auto literal = write_field_literal(site.literal, value, FieldPlace{site.enclosing, site.before, site.after});
    if (!literal) return;
    require(literal->find_first_of(std::string_view("\\\r\0", 3)) == std::string::npos,
            "a literal in a field holds no backslash, CR or NUL");
    require_reads_closed(site, site.before, *literal, site.after, value,
                         "a literal written in a field reads back as the value, in the same f-strings");
}

void check_content(const Site& site, const std::string& value) {
    std::size_t opening = site.literal.find_first_of("\"'");
    opening += site.literal.compare(opening, 3, "\"\"\"") == 0 || site.literal.compare(opening, 3, "'''") == 0 ? 3 : 1;
    const std::string before = site.before + site.literal.substr(0, opening);
    const std::string after = site.literal.substr(opening) + site.after;
    const auto content = write_field_content(site.literal, value, FieldPlace{site.enclosing, before, after});
    if (!content) return;
    require_reads_closed(site, before, *content, after, value + "old",
                         "content written in a field reads back before what the literal held, in the same f-strings");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::size_t source = input.ConsumeIntegralInRange<std::size_t>(0, kSources.size() - 1);
    const std::string free_literal = input.ConsumeRandomLengthString(64);
    const std::string free_around = input.ConsumeRandomLengthString(8);
    // Names and msgids reach the writer as valid UTF-8.
    const std::string value = to_valid_utf8(input.ConsumeRemainingBytesAsString());

    const Site site = site_of(kSources[source]);
    check_literal(site, value);
    check_content(site, value);

    // Any old literal and any surroundings: no crash.
    const FieldPlace place{site.enclosing, free_around, free_around};
    (void)write_field_literal(free_literal, value, place);
    (void)write_field_content(free_literal, value, place);
    return 0;
}
