// Jinja2 template text through the extractor: never a crash or a hang; the
// records keep their shape. The string reader sees the whole text too.
#include <cstdint>
#include <string_view>

#include "extract/jinja_extractor.h"
#include "extract/keywords.h"
#include "extract_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlane;
    static const KeywordMap keywords = build_keyword_map({"lazy_gettext", "_l", "trans"});
    const std::string_view text = vorlane::fuzz::as_text(data, size);
    vorlane::fuzz::check_calls(text, extract_jinja(text, keywords));
    if (auto literal = parse_jinja_string(text)) (void)literal;
    return 0;
}
