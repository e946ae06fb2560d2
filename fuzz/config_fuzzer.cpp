// Configuration text through the three readers: vorlane.toml, pyproject.toml
// and the babel.cfg section. Any bytes give a value or a failure, never a
// crash, a hang or an exception; the babel.cfg reader, which is handed only
// valid UTF-8, gets the text made valid first.
#include <cstdint>
#include <string>
#include <string_view>

#include "config/babel_cfg.h"
#include "config/toml_sources.h"
#include "fuzz_support.h"
#include "util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlane;
    const std::string_view text = vorlane::fuzz::as_text(data, size);
    auto config = parse_config_file(text);
    if (!config) vorlane::fuzz::require(!config.error().empty(), "a refused vorlane.toml says why");
    auto pyproject = parse_pyproject_file(text);
    if (!pyproject) vorlane::fuzz::require(!pyproject.error().empty(), "a refused pyproject.toml says why");
    (void)parse_babel_cfg(to_valid_utf8(text));
    return 0;
}
