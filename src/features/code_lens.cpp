/*
 * Places and labels code lenses for catalog and source files and carries each lens's data through
 * JSON. catalog_code_lenses and source_code_lens pair a LensData (key, kind, optional locale) with
 * a position. append_lens_data_json writes that data as JSON text, and lens_data_from_json reads
 * it back from an object or a two- or three-element array, reporting failures as error results.
 * code_lens_title turns the data into the lens text from the catalog index or the open file's
 * extracted calls.
 */
#include "features/code_lens.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <unordered_set>

#include "catalog/loader.h"
#include "util/json_repeats.h"
#include "util/json_text.h"

namespace vorlane {

namespace {

using nlohmann::json;
using DataResult = Result<LensData>;
using KindResult = Result<LensKind>;

// kind_name and kind_named convert between the two kinds and their exact, case-sensitive names;
// any other name gives none.
const char* kind_name(LensKind kind) { return kind == LensKind::Catalog ? "Catalog" : "Source"; }

std::optional<LensKind> kind_named(const std::string& name) {
    if (name == "Catalog") return LensKind::Catalog;
    if (name == "Source") return LensKind::Source;
    return std::nullopt;
}

std::string unknown_variant(const std::string& name) {
    return fmt::format("unknown variant `{}`, expected `Catalog` or `Source`", name);
}

// A JSON null gives no locale; any non-string, non-null value is an error.
Result<std::optional<std::string>> read_locale(const json& value) {
    using R = Result<std::optional<std::string>>;
    if (value.is_null()) return R::ok(std::nullopt);
    if (!value.is_string()) return R::err("invalid type for locale, expected a string or null");
    return R::ok(value.get<std::string>());
}

// Checks key, then kind, then locale, so the first failing field decides the error. A null
// locale_value means the member was absent, which leaves the locale none just as a JSON null does.
DataResult assemble(const json& key_value, const json& kind_value, const json* locale_value) {
    auto key = CatalogKey::from_json_value(key_value);
    if (!key) return DataResult::err(key.error());
    auto kind = lens_kind_from_json(kind_value);
    if (!kind) return DataResult::err(kind.error());
    LensData data{std::move(*key), *kind, std::nullopt};
    if (locale_value != nullptr) {
        auto locale = read_locale(*locale_value);
        if (!locale) return DataResult::err(locale.error());
        data.locale = std::move(*locale);
    }
    return DataResult::ok(std::move(data));
}

}  // namespace

// Goes through the text writer so that the JSON value and the JSON text always agree.
json lens_data_to_json(const LensData& data) {
    std::string text;
    append_lens_data_json(text, data);
    return json::parse(text);
}

// Writes compact JSON in a fixed member order: key (msgctxt, msgid), kind, then locale. An absent
// msgctxt is written as null, but an absent locale drops the member entirely.
void append_lens_data_json(std::string& out, const LensData& data) {
    out += R"({"key":{"msgctxt":)";
    if (data.key.msgctxt) {
        append_json_string(out, *data.key.msgctxt);
    } else {
        out += "null";
    }
    out += R"(,"msgid":)";
    append_json_string(out, data.key.msgid);
    out += R"(},"kind":")";
    out += kind_name(data.kind);
    out += '"';
    if (data.locale) {
        out += R"(,"locale":)";
        append_json_string(out, *data.locale);
    }
    out += '}';
}

// Accepts a bare name such as "Catalog" or a one-member object whose value is null, such as
// {"Catalog": null}; {"Source": 1} fails as a non-unit variant.
Result<LensKind> lens_kind_from_json(const json& value) {
    if (value.is_string()) {
        const std::string& name = value.get_ref<const std::string&>();
        if (auto kind = kind_named(name)) return KindResult::ok(*kind);
        return KindResult::err(unknown_variant(name));
    }
    if (value.is_object()) {
        if (value.size() != 1) return KindResult::err("expected an enum LensKind with exactly one variant");
        const auto member = value.begin();
        auto kind = kind_named(member.key());
        if (!kind) return KindResult::err(unknown_variant(member.key()));
        if (!member.value().is_null()) return KindResult::err("invalid type: expected unit variant");
        return KindResult::ok(*kind);
    }
    return KindResult::err("invalid type, expected enum LensKind");
}

Result<LensData> lens_data_from_json(const json& value) {
    // Any exception thrown while reading the members is turned into an error result carrying its
    // message.
    try {
        if (value.is_object()) {
            const auto key = value.find("key");
            if (key == value.end()) return DataResult::err("missing field `key`");
            const auto kind = value.find("kind");
            if (kind == value.end()) return DataResult::err("missing field `kind`");
            const auto locale = value.find("locale");
            return assemble(*key, *kind, locale == value.end() ? nullptr : &*locale);
        }
        if (value.is_array()) {
            // The array form is [key, kind] or [key, kind, locale]; lengths such as 1 or 4 report
            // an invalid length.
            if (value.size() < 2 || value.size() > 3) {
                return DataResult::err(
                    fmt::format("invalid length {}, expected struct LensData with 3 elements", value.size()));
            }
            return assemble(value[0], value[1], value.size() == 3 ? &value[2] : nullptr);
        }
        return DataResult::err("invalid type, expected struct LensData");
    } catch (const std::exception& error) {
        return DataResult::err(error.what());
    }
}

// Parse exceptions and unparsable text become errors, and a repeated member in any object rejects
// the whole text before field reading starts.
Result<LensData> lens_data_from_json_text(std::string_view text) {
    std::optional<JsonWithRepeats> parsed;
    try {
        parsed = parse_json_with_repeats(text);
    } catch (const std::exception& error) {
        return DataResult::err(error.what());
    }
    if (!parsed) return DataResult::err("not valid JSON");
    if (!parsed->repeated_member_objects.empty()) return DataResult::err("duplicate field");
    return lens_data_from_json(parsed->value);
}

std::vector<PlacedLens> catalog_code_lenses(std::string_view text, const std::vector<const CatalogEntry*>& entries) {
    // The text decides where a lens stands: the index may hold an older state.
    const LineMap lines = scan_po_entry_lines(text);
    std::vector<PlacedLens> lenses;
    std::unordered_set<CatalogKey, CatalogKeyHash, CatalogKeyEqual> seen;
    // Each key gets at most one lens, taken from its first record, and only when the scanned text
    // still holds the key.
    for (const CatalogEntry* entry : entries) {
        CatalogKey key = entry->key();
        if (!seen.insert(key).second) continue;
        const auto line = lines.find(key);
        if (line == lines.end()) continue;
        const std::uint32_t at = line->second == 0 ? 0 : line->second - 1;
        std::optional<std::string> locale;
        // An empty locale is left out, so the title then skips the fuzzy check.
        if (!entry->locale.empty()) locale = entry->locale;
        lenses.push_back(PlacedLens{ByteRange{{at, 0}, {at, 0}}, LensData{std::move(key), LensKind::Catalog, locale}});
    }
    return lenses;
}

std::optional<PlacedLens> source_code_lens(const ExtractedCall& call) {
    // A call without a msgid gets no lens, and the lens prefers the msgid's own range over the
    // whole call.
    if (!call.msgid) return std::nullopt;
    return PlacedLens{call.msgid_range.value_or(call.range),
                      LensData{CatalogKey{*call.msgid, call.msgctxt}, LensKind::Source, std::nullopt}};
}

std::string code_lens_title(const LensData& data, const CatalogIndex& index,
                            const std::vector<ExtractedCall>& open_calls) {
    // Counts the open file's calls with the same msgid and context, e.g. 3 gives "used 3 times"
    // and 0 gives "used 0 times".
    if (data.kind == LensKind::Source) {
        std::size_t uses = 0;
        for (const ExtractedCall& call : open_calls) {
            if (call.msgid && *call.msgid == data.key.msgid && call.msgctxt == data.key.msgctxt) ++uses;
        }
        return uses == 1 ? std::string("used 1 time") : fmt::format("used {} times", uses);
    }
    const std::size_t total = index.locales.size();
    const std::size_t untranslated = index.untranslated_locales(data.key).size();
    // Clamped at 0 when untranslated exceeds the locale count; 3 locales with 1 untranslated reads
    // "2 of 3 locales translated".
    const std::size_t translated = untranslated > total ? 0 : total - untranslated;
    std::string title = fmt::format("{} of {} locales translated", translated, total);
    // With a locale, " · fuzzy" is appended once if that locale's record for the key is fuzzy.
    if (data.locale) {
        for (const CatalogEntry& entry : index.get(data.key)) {
            if (entry.locale == *data.locale && entry.fuzzy) {
                title += " \u00b7 fuzzy";
                break;
            }
        }
    }
    return title;
}

}  // namespace vorlane
