#pragma once
// The "[vorlane]" section of babel.cfg.
#include <string_view>

#include "config/config.h"

namespace vorlane {

// Reads the "[vorlane]" section of babel.cfg text (already known to be valid
// UTF-8). Knows `locale_dirs`, `jinja_extensions`, `extra_keywords` and
// `default_locale`; every line that fits no rule is skipped, nothing is an error.
PartialConfig parse_babel_cfg(std::string_view text);

}  // namespace vorlane
