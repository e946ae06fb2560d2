#pragma once
// `check --fix`: the deterministic catalog fixes of the findings, written back
// to the catalogs the findings were computed from.
#include <cstdio>
#include <map>
#include <vector>

#include "cli/check/finding.h"
#include "util/file_io.h"
#include "util/path_key.h"

namespace vorlane {

// Groups the fixable findings by catalog, in the order given, and fixes each
// catalog in turn. The findings' lines belong to the text the check read,
// `as_read`: a catalog whose file no longer holds exactly those bytes, or is
// no longer that file, is left alone ("PATH changed while it was checked; not
// fixed"), as is one whose fixes are refused or whose write fails; the others
// go on. Errors go to `err`; false when any catalog was left alone for one.
bool apply_fixes(const std::vector<Finding>& findings, const std::map<PathKey, FileRead>& as_read, std::FILE* err);

}  // namespace vorlane
