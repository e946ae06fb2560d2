/*
 * Decides whether a called name is a gettext keyword and with which layout. A fixed table of
 * built-in names is consulted before the configured map. build_keyword_map fills that map so that
 * each built-in name keeps its own kind. can_name_a_call separately checks that a configured name
 * is an identifier.
 */
#include "extract/keywords.h"

#include "util/unicode.h"
#include "util/utf8.h"

namespace vorlane {

std::optional<KeywordKind> builtin_keyword_kind(std::string_view name) {
    using K = KeywordKind;
    // Dispatch on the length first so most names are refused after one compare.
    switch (name.size()) {
        case 1:
            if (name == "_") return K::Gettext;
            break;
        case 7:
            if (name == "gettext") return K::Gettext;
            break;
        // For example "ngettext" has 8 bytes, lands here and matches the second compare, while a
        // 5-byte name falls to default and is refused without any string compare.
        case 8:
            if (name == "ugettext") return K::Gettext;
            if (name == "ngettext") return K::Ngettext;
            if (name == "pgettext") return K::Pgettext;
            if (name == "dgettext") return K::Dgettext;
            break;
        case 9:
            if (name == "ungettext") return K::Ngettext;
            if (name == "npgettext") return K::Npgettext;
            if (name == "dngettext") return K::Dngettext;
            if (name == "dpgettext") return K::Dpgettext;
            break;
        case 10:
            if (name == "dnpgettext") return K::Dnpgettext;
            break;
        case 12:
            if (name == "gettext_lazy") return K::Gettext;
            break;
        case 13:
            if (name == "ugettext_lazy") return K::Gettext;
            if (name == "ngettext_lazy") return K::Ngettext;
            if (name == "pgettext_lazy") return K::Pgettext;
            break;
        case 14:
            if (name == "ungettext_lazy") return K::Ngettext;
            break;
        default: break;
    }
    return std::nullopt;
}

std::optional<KeywordKind> keyword_kind(std::string_view name, const KeywordMap& keywords) {
    // The built-in table comes first, so a map entry for a built-in name can never change its
    // kind.
    if (auto kind = builtin_keyword_kind(name)) return kind;
    if (keywords.empty()) return std::nullopt;
    auto it = keywords.find(name);
    if (it == keywords.end()) return std::nullopt;
    return it->second;
}

bool can_name_a_call(std::string_view name) {
    if (name.empty() || !is_valid_utf8(name)) return false;
    bool first = true;
    bool identifier = true;
    // The walk does not stop at a miss: once any character fails, `identifier` stays false, so
    // "name:1" is refused at its ":".
    for_each_char(name, [&](char32_t c, std::size_t, std::size_t) {
        const bool fits = c == U'_' || (first ? is_unicode_xid_start(c) : is_unicode_xid_continue(c));
        identifier = identifier && fits;
        first = false;
    });
    return identifier;
}

KeywordMap build_keyword_map(const std::vector<std::string>& names) {
    KeywordMap map;
    // A name listed twice ends as one entry with the same kind, since the kind depends on the name
    // alone.
    for (const std::string& name : names) {
        // A bare configured name carries no layout: take it as a plain gettext.
        map.insert_or_assign(name, builtin_keyword_kind(name).value_or(KeywordKind::Gettext));
    }
    return map;
}

}  // namespace vorlane
