#pragma once
// The keyword options `pybabel extract` needs so that its template holds
// every call vorlane reads as a gettext call. The tool starts from a default
// keyword list of its own, which lacks the lazy and the domain-with-context
// built-in names and every configured `extra_keywords` name: without an
// option for each, `extract` leaves their messages out, `check` then reports
// them unknown, and the next `update` marks their translations obsolete.
//
// An option is a name and the argument layout of its keyword kind, in the
// tool's notation: the 1-based positions of the msgid (and plural), a "c"
// after the context's ("npgettext:1c,2,3").
#include <string>
#include <string_view>
#include <vector>

#include "extract/keywords.h"

namespace vorlane {

// The tool's own default keywords with their layouts, as Babel defines them:
// `_`, `gettext`, `ugettext` and `N_` plain, `ngettext` and `ungettext` 1,2,
// `dgettext` 2, `dngettext` 2,3, `pgettext` 1c,2, `npgettext` 1c,2,3.
const KeywordMap& pybabel_default_keywords();

// "NAME" for the plain layout, else "NAME:" and the positions of `kind`.
std::string pybabel_keyword_spec(std::string_view name, KeywordKind kind);

// The options for the names of `keywords` that `tool_defaults` lacks or
// reads with another layout (the tool lets an option replace the layout of a
// default name), in byte order of the name. A name that cannot be called
// (empty, not UTF-8, holding white space or ASCII other than letters, digits
// and "_", or starting with a digit) is left out: vorlane never reads a call
// of it, and the tool would split it into other names.
std::vector<std::string> pybabel_keyword_specs(const KeywordMap& keywords, const KeywordMap& tool_defaults);

// The options for a project: every built-in name and every configured extra
// name (with the kind build_keyword_map gives it) against the tool's defaults.
std::vector<std::string> pybabel_extract_keywords(const std::vector<std::string>& extra_keywords);

}  // namespace vorlane
