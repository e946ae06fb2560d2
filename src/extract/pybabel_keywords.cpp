/*
 * Turns keyword maps into `pybabel extract` options by pairing each name with its kind's layout
 * string. Names the tool's defaults already read with the same kind are dropped, and names
 * can_be_called refuses are skipped. pybabel_extract_keywords adds every built-in name to the
 * configured ones before that comparison.
 */
#include "extract/pybabel_keywords.h"

#include "util/unicode.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

bool is_ascii_identifier_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool can_be_called(std::string_view name) {
    if (name.empty() || !is_valid_utf8(name) || (name.front() >= '0' && name.front() <= '9')) return false;
    bool callable = true;
    for_each_char(name, [&](char32_t c, std::size_t, std::size_t) {
        // ASCII characters must be letters, digits or "_". A non-ASCII character is refused only
        // when it is white space, so "é" passes while "a-b" and "x y" do not.
        if (c < 0x80 ? !is_ascii_identifier_byte(static_cast<char>(c)) : is_unicode_white_space(c)) callable = false;
    });
    return callable;
}

std::string_view layout_of(KeywordKind kind) {
    switch (kind) {
        case KeywordKind::Gettext: return "";
        case KeywordKind::Ngettext: return "1,2";
        case KeywordKind::Pgettext: return "1c,2";
        case KeywordKind::Npgettext: return "1c,2,3";
        case KeywordKind::Dgettext: return "2";
        case KeywordKind::Dngettext: return "2,3";
        case KeywordKind::Dpgettext: return "2c,3";
        case KeywordKind::Dnpgettext: return "2c,3,4";
    }
    return "";
}

}  // namespace

const KeywordMap& pybabel_default_keywords() {
    // Built on the first call and shared by every later one.
    static const KeywordMap defaults = {
        {"N_", KeywordKind::Gettext},          {"_", KeywordKind::Gettext},         {"dgettext", KeywordKind::Dgettext},
        {"dngettext", KeywordKind::Dngettext}, {"gettext", KeywordKind::Gettext},   {"ngettext", KeywordKind::Ngettext},
        {"npgettext", KeywordKind::Npgettext}, {"pgettext", KeywordKind::Pgettext}, {"ugettext", KeywordKind::Gettext},
        {"ungettext", KeywordKind::Ngettext},
    };
    return defaults;
}

std::string pybabel_keyword_spec(std::string_view name, KeywordKind kind) {
    std::string spec(name);
    const std::string_view layout = layout_of(kind);
    // For example ("pgettext", Pgettext) gives "pgettext:1c,2", while a Gettext name stays bare.
    if (!layout.empty()) {
        spec += ':';
        spec += layout;
    }
    return spec;
}

std::vector<std::string> pybabel_keyword_specs(const KeywordMap& keywords, const KeywordMap& tool_defaults) {
    std::vector<std::string> specs;
    for (const auto& [name, kind] : keywords) {  // the map's order: bytes of the name
        auto known = tool_defaults.find(name);
        // A default with the same kind needs no option, so "_" as Gettext is skipped.
        // "gettext_lazy", absent from the defaults, gives "gettext_lazy".
        if (known != tool_defaults.end() && known->second == kind) continue;
        if (!can_be_called(name)) continue;
        specs.push_back(pybabel_keyword_spec(name, kind));
    }
    return specs;
}

std::vector<std::string> pybabel_extract_keywords(const std::vector<std::string>& extra_keywords) {
    KeywordMap keywords = build_keyword_map(extra_keywords);
    // emplace keeps an entry already present, and build_keyword_map gave a configured built-in
    // name its built-in kind, so the kind is the same either way; "dpgettext" thus yields
    // "dpgettext:2c,3".
    for (std::string_view name : BUILTIN_KEYWORD_NAMES) keywords.emplace(name, *builtin_keyword_kind(name));
    return pybabel_keyword_specs(keywords, pybabel_default_keywords());
}

}  // namespace vorlane
