#pragma once
// Code lenses: above each message of a catalog, in how many locales it is
// translated; above each gettext call with a literal msgid, how often the
// message is used in the open documents. The lens request only places lenses
// and carries a LensData record in each; the resolve request reads the record
// back and computes the title then.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_index.h"
#include "extract/extracted_call.h"
#include "util/byte_range.h"
#include "util/result.h"

namespace vorlane {

enum class LensKind : std::uint8_t {
    Catalog = 0,  // on a catalog entry
    Source = 1,  // on a call site
};

struct LensData {
    CatalogKey key;
    LensKind kind = LensKind::Catalog;
    // The locale of the catalog a Catalog lens stands in; never set for a
    // template or a Source lens.
    std::optional<std::string> locale;
    friend bool operator==(const LensData&, const LensData&) = default;
};

// The command a resolved lens carries; the client runs it, not the server.
inline constexpr const char* kFindReferencesCommand = "vorlane.findReferences";

// A lens before it is resolved: where it stands and what it is about.
struct PlacedLens {
    ByteRange range;
    LensData data;
    friend bool operator==(const PlacedLens&, const PlacedLens&) = default;
};

// {"key": {"msgctxt": ..., "msgid": ...}, "kind": "Catalog"|"Source", "locale": ...}
// with members in byte order of their names and "locale" left out when absent.
nlohmann::json lens_data_to_json(const LensData& data);

// The same object appended as JSON text, exactly as the tree's dump writes it:
// a catalog has thousands of lenses, and each would otherwise cost a tree.
void append_lens_data_json(std::string& out, const LensData& data);

// Reads the object form (members in any order; "key" and "kind" required,
// "locale" optional with null for absent, other members ignored) or the array
// form [key, kind] or [key, kind, locale]. The key in any form CatalogKey
// reads; the kind as "Catalog" or "Source" or an object whose one member is
// named so and holds null. A value cannot carry a repeated member: check the
// text it was parsed from (lens_data_from_json_text). Never throws.
Result<LensData> lens_data_from_json(const nlohmann::json& value);
Result<LensKind> lens_kind_from_json(const nlohmann::json& value);

// The same from JSON text; a member named twice in any object is an error.
// Never throws, whatever the bytes.
Result<LensData> lens_data_from_json_text(std::string_view text);

// One Catalog lens per distinct key of `entries` (the index's entries of the
// catalog file), at column 0 of the line where `text`, the catalog's current
// text, has the key's msgid keyword; keys the text does not hold get none.
// In the order of `entries`.
std::vector<PlacedLens> catalog_code_lenses(std::string_view text, const std::vector<const CatalogEntry*>& entries);

// The Source lens of a call with a msgid, on its msgid range (or its whole
// range when the msgid range is unknown); none without a msgid.
std::optional<PlacedLens> source_code_lens(const ExtractedCall& call);

// The resolved title. Source: "used 1 time" or "used {} times", counting the
// calls of `open_calls` with the key's msgid and context. Catalog: "{} of {}
// locales translated", then " · fuzzy" when the lens's own locale holds a
// fuzzy entry of the key.
std::string code_lens_title(const LensData& data, const CatalogIndex& index,
                            const std::vector<ExtractedCall>& open_calls);

}  // namespace vorlane
