#pragma once
// The identity of a message across catalogs, templates and source files: a
// message id and an optional context. An absent context is a different key
// from a present empty one.
#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorlane {

struct CatalogKey {
    std::string msgid;
    std::optional<std::string> msgctxt;

    friend bool operator==(const CatalogKey&, const CatalogKey&) = default;
    // Byte-wise order, msgid first; an absent context sorts before any present one.
    friend std::strong_ordering operator<=>(const CatalogKey&, const CatalogKey&) = default;

    // {"msgid": "...", "msgctxt": "..." or null}.
    nlohmann::json serialize() const;
    // Reads the object form (unknown members ignored, "msgctxt" missing or null
    // means no context) or the two-element array form [msgid, msgctxt-or-null].
    // Never throws; the error text describes what was expected and found.
    static Result<CatalogKey> from_json_value(nlohmann::json value);
};

// nlohmann conversions; from_json throws nlohmann::json::exception on a bad
// shape (for use inside callers that already catch decoding errors).
void to_json(nlohmann::json& j, const CatalogKey& key);
void from_json(const nlohmann::json& j, CatalogKey& key);

// A borrowed key for lookups without copying the texts.
struct CatalogKeyView {
    std::string_view msgid;
    std::optional<std::string_view> msgctxt;
};

// Hash and equality that also accept CatalogKeyView (heterogeneous lookup).
struct CatalogKeyHash {
    using is_transparent = void;
    std::size_t operator()(const CatalogKeyView& key) const noexcept;
    std::size_t operator()(const CatalogKey& key) const noexcept {
        return (*this)(
            CatalogKeyView{key.msgid, key.msgctxt ? std::optional<std::string_view>(*key.msgctxt) : std::nullopt});
    }
};

struct CatalogKeyEqual {
    using is_transparent = void;
    static CatalogKeyView view(const CatalogKey& key) {
        return CatalogKeyView{key.msgid, key.msgctxt ? std::optional<std::string_view>(*key.msgctxt) : std::nullopt};
    }
    static CatalogKeyView view(const CatalogKeyView& key) { return key; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
        CatalogKeyView x = view(a), y = view(b);
        return x.msgid == y.msgid && x.msgctxt == y.msgctxt;
    }
};

}  // namespace vorlane

template <>
struct std::hash<vorlane::CatalogKey> {
    std::size_t operator()(const vorlane::CatalogKey& key) const noexcept { return vorlane::CatalogKeyHash{}(key); }
};
