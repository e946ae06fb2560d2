#pragma once
// The TOML configuration sources: vorlane.toml (the whole document is one
// PartialConfig) and pyproject.toml (its [tool.vorlane] table is one).
#include <string_view>

#include "config/config.h"
#include "util/result.h"

namespace vorlane {

// The root table of vorlane.toml as a PartialConfig. Unknown keys are
// skipped; a TOML error or a known key whose value does not fit fails the
// whole document. The error text is for diagnosis only.
Result<PartialConfig> parse_config_file(std::string_view text);

// The pyproject.toml document, reduced to its `tool.vorlane` table. Same rules.
Result<PyprojectWrapper> parse_pyproject_file(std::string_view text);

}  // namespace vorlane
