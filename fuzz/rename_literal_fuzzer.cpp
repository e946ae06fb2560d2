// The rename literal writer and the new-name reader. For every value and
// every literal style the writer may copy: the name read back from the
// written literal is the value, and the extractor reads the written literal
// in a call as that very msgid. Content written into a literal of the style
// (as completion does, keeping the prefix, the quotes and what follows) reads
// back as the value followed by what the literal held; only a raw literal may
// refuse a value. Neither ever crashes on any old literal, name or value; a
// trans body is written only without template syntax.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "extract/jinja_extractor.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "features/rename/call_literal.h"
#include "fuzz_support.h"
#include "util/utf8.h"

namespace {

using namespace vorlane;
using vorlane::fuzz::require;

// One literal of each style the writer copies, and a few it does not know.
constexpr std::array<std::string_view, 14> kPythonStyles = {
    "\"old\"",          "'old'",       "\"\"\"old\"\"\"", "'''old'''", "r\"old\"", "R'old'", "u\"old\"", "U'old'",
    "r\"\"\"old\"\"\"", "\"a\" \"b\"", "'a' \"b\"",       "f\"old\"",  "b'old'",   "old"};
constexpr std::array<std::string_view, 4> kJinjaStyles = {"\"old\"", "'old'", "old", ""};

void check_python(std::string_view old_literal, const std::string& value) {
    const std::string written = write_call_literal(old_literal, value, SourceKind::Python);
    if (!is_complete_literal(old_literal, SourceKind::Python) && !old_literal.starts_with("\"a\"") &&
        !old_literal.starts_with("'a'")) {
        return;
    }
    require(is_complete_literal(written, SourceKind::Python), "the writer writes one complete Python literal");
    require(decode_new_name(written, SourceKind::Python) == value, "a written Python literal reads back as the value");
    const std::string source = "_(" + written + ")\n";
    const auto calls = extract_python(source, KeywordMap{});
    require(calls.size() == 1 && calls[0].msgid == value, "the extractor reads the written literal as the value");
}

// `literal` is one complete literal; the content goes right after its
// opening quote, before what it held.
void check_content(std::string_view literal, const std::string& value, SourceKind kind) {
    const auto content = write_literal_content(literal, value, kind);
    if (!content) {
        require(kind == SourceKind::Python && literal.find_first_of("rR") == 0, "only a raw literal refuses a value");
        return;
    }
    std::size_t opening = literal.find_first_of("\"'");
    const std::string_view rest = literal.substr(opening);
    opening += rest.starts_with("\"\"\"") || rest.starts_with("'''") ? 3 : 1;
    const std::string written =
        std::string(literal.substr(0, opening)) + *content + std::string(literal.substr(opening));
    require(is_complete_literal(written, kind), "content keeps the literal complete");
    require(decode_new_name(written, kind) == value + decode_new_name(literal, kind),
            "content reads back as the value before what the literal held");
}

void check_jinja(std::string_view old_literal, const std::string& value) {
    const std::string written = write_call_literal(old_literal, value, SourceKind::Jinja);
    require(is_complete_literal(written, SourceKind::Jinja), "the writer writes one complete template literal");
    require(decode_new_name(written, SourceKind::Jinja) == value, "a written template literal reads back as the value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::size_t python_style = input.ConsumeIntegralInRange<std::size_t>(0, kPythonStyles.size() - 1);
    const std::size_t jinja_style = input.ConsumeIntegralInRange<std::size_t>(0, kJinjaStyles.size() - 1);
    const std::string free_literal = input.ConsumeRandomLengthString(64);
    // Names come from the editor as JSON text: valid UTF-8.
    const std::string value = to_valid_utf8(input.ConsumeRemainingBytesAsString());

    check_python(kPythonStyles[python_style], value);
    check_jinja(kJinjaStyles[jinja_style], value);
    // The single-part literals come first in both lists.
    if (python_style < 9) check_content(kPythonStyles[python_style], value, SourceKind::Python);
    if (jinja_style < 2) check_content(kJinjaStyles[jinja_style], value, SourceKind::Jinja);

    // Any old literal and any typed name: no crash, and the reader is total.
    for (SourceKind kind : {SourceKind::Python, SourceKind::Jinja}) {
        (void)write_call_literal(free_literal, value, kind);
        (void)decode_new_name(free_literal, kind);
        (void)decode_new_name(value, kind);
        if (is_complete_literal(free_literal, kind)) {
            const std::string written = write_call_literal(free_literal, value, kind);
            require(decode_new_name(written, kind) == value, "a literal written in a typed style reads back");
        }
    }
    for (const bool plural_prints : {false, true}) {
        if (auto body = write_trans_body(free_literal, value, plural_prints)) {
            require(body->find("{%") == std::string::npos && body->find("{#") == std::string::npos,
                    "a trans body never carries template syntax it did not write");
        }
    }
    return 0;
}
