// Python source through the extractor: never a crash or a hang, whatever the
// text (deep nesting, broken syntax, odd literals); the records keep their
// shape; the shortcut that skips subtrees holding no keyword finds exactly
// the records a walk over every node finds. The literal helpers see the whole
// text too, and the f-strings around each msgid are asked for (the byte scan
// for those not closed yet runs on broken syntax).
#include <cstdint>
#include <string_view>
#include <vector>

#include "extract/fstring_fields.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "extract_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlane;
    static const KeywordMap keywords = build_keyword_map({"lazy_gettext", "_l", "ngettext", "tr.x"});
    const std::string_view text = vorlane::fuzz::as_text(data, size);
    const std::vector<ExtractedCall> calls = extract_python(text, keywords);
    vorlane::fuzz::check_calls(text, calls);
    vorlane::fuzz::require(calls == extract_python_full_walk(text, keywords),
                           "the keyword shortcut finds what the full walk finds");
    std::vector<ByteRange> msgids;
    for (const ExtractedCall& call : calls) {
        if (call.msgid_range) msgids.push_back(*call.msgid_range);
    }
    vorlane::fuzz::require(fstrings_around(text, msgids).size() == msgids.size(),
                           "the f-strings around are answered for each msgid");
    if (auto literal = parse_python_string(text)) (void)literal;
    (void)classify_nonliteral_string(text);
    (void)unescape_python_string(text);
    return 0;
}
