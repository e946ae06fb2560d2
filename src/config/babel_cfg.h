#pragma once
// The "[vorlane]" section of babel.cfg.
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/config_problem.h"

namespace vorlane {

// The section as read, with every line inside it that was skipped although
// it is no comment: a key the section does not read (the TOML-only keys
// named as such) and a line without "=". The problems name no file.
struct BabelCfgReading {
    PartialConfig source;
    std::vector<ConfigProblem> problems;
    // Each item of every `extra_keywords` line, as a keyword (no file).
    std::vector<ConfiguredName> names;
};

// Reads the "[vorlane]" section of babel.cfg text (already known to be valid
// UTF-8). Knows `locale_dirs`, `jinja_extensions`, `extra_keywords` and
// `default_locale`; every line that fits no rule is skipped, nothing is an error.
BabelCfgReading read_babel_cfg(std::string_view text);

// The same, without the problems.
PartialConfig parse_babel_cfg(std::string_view text);

}  // namespace vorlane
