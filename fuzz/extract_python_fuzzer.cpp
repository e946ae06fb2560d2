// Python source through the extractor: never a crash or a hang, whatever the
// text (deep nesting, broken syntax, odd literals); the records keep their
// shape. The literal helpers see every string-looking stretch too.
#include <cstdint>
#include <string_view>

#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "extract_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlane;
    static const KeywordMap keywords = build_keyword_map({"lazy_gettext", "_l", "ngettext", "tr.x"});
    const std::string_view text = vorlane::fuzz::as_text(data, size);
    vorlane::fuzz::check_calls(text, extract_python(text, keywords));
    if (auto literal = parse_python_string(text)) (void)literal;
    (void)classify_nonliteral_string(text);
    (void)unescape_python_string(text);
    return 0;
}
