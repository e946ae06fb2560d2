#pragma once
// Which called names are gettext functions, and with which argument layout.
#include "extract/extracted_call.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

// Extra keyword names from the configuration with their layout. Built once per
// operation and only read afterwards.
using KeywordMap = std::map<std::string, KeywordKind, std::less<>>;

// The 16 built-in gettext names.
inline constexpr std::string_view BUILTIN_KEYWORD_NAMES[] = {
    "_",
    "gettext",
    "ugettext",
    "ngettext",
    "pgettext",
    "dgettext",
    "ungettext",
    "npgettext",
    "dngettext",
    "dpgettext",
    "dnpgettext",
    "gettext_lazy",
    "ugettext_lazy",
    "ngettext_lazy",
    "pgettext_lazy",
    "ungettext_lazy",
};

// The built-in table of the 16 gettext names (exact, case-sensitive match).
std::optional<KeywordKind> builtin_keyword_kind(std::string_view name);

// The kind of a called name: the built-in table first, then the map.
std::optional<KeywordKind> keyword_kind(std::string_view name, const KeywordMap& keywords);

// Whether a configured name can ever be the name of a call the extractors
// read: a Python identifier ("_" or a character with the XID_Start property,
// then "_" and XID_Continue characters). Sources are matched by the called
// name alone, the part after the last dot of `obj.name(...)`, and templates
// by their ASCII identifiers, a subset; anything else (a dotted name, an
// argument spec such as "name:1", quotes, blanks, the empty text) matches
// no call anywhere.
bool can_name_a_call(std::string_view name);

// Builds the map from configured names. A built-in name keeps its built-in
// kind; any other name gets the Gettext layout (its first positional argument
// is the msgid).
KeywordMap build_keyword_map(const std::vector<std::string>& names);

}  // namespace vorlane
