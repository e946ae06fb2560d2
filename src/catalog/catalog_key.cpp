/*
 * Converts CatalogKey to and from JSON and hashes its borrowed view. Parsing accepts an object or
 * a two-element array and reports failures as Result texts naming what it found; from_json turns
 * such a failure into a nlohmann exception. CatalogKey's own hash goes through the view, so owned
 * and borrowed keys of one message hash alike for heterogeneous lookup.
 */
#include "catalog/catalog_key.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace vorlane {

namespace {

const char* type_name(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return "number";
        case nlohmann::json::value_t::string: return "string";
        case nlohmann::json::value_t::array: return "array";
        case nlohmann::json::value_t::object: return "object";
        default: return "value";
    }
}

std::string expected_string(const nlohmann::json& found, const char* what) {
    return fmt::format("invalid type for {}: {}, expected a string", what, type_name(found));
}

}  // namespace

nlohmann::json CatalogKey::serialize() const {
    nlohmann::json j;
    to_json(j, *this);
    return j;
}

// Takes the value by value so the strings can be moved out of it instead of copied.
Result<CatalogKey> CatalogKey::from_json_value(nlohmann::json value) {
    using R = Result<CatalogKey>;
    CatalogKey key;
    nlohmann::json* msgid = nullptr;
    nlohmann::json* msgctxt = nullptr;
    if (value.is_object()) {
        auto id = value.find("msgid");
        if (id == value.end()) return R::err("missing field `msgid`");
        msgid = &*id;
        auto ctxt = value.find("msgctxt");
        if (ctxt != value.end()) msgctxt = &*ctxt;
    } else if (value.is_array()) {
        // A one-element array such as ["Open"] fails here with "invalid length 1, expected struct
        // CatalogKey with 2 elements".
        if (value.size() < 2) {
            return R::err(fmt::format("invalid length {}, expected struct CatalogKey with 2 elements", value.size()));
        }
        if (value.size() > 2) {
            return R::err(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
        }
        msgid = &value[0];
        msgctxt = &value[1];
    } else {
        return R::err(fmt::format("invalid type: {}, expected struct CatalogKey", type_name(value)));
    }
    if (!msgid->is_string()) return R::err(expected_string(*msgid, "msgid"));
    key.msgid = std::move(msgid->get_ref<std::string&>());
    // A missing or null context leaves msgctxt absent; only a string makes it present, even an
    // empty one.
    if (msgctxt != nullptr && !msgctxt->is_null()) {
        if (!msgctxt->is_string()) return R::err(expected_string(*msgctxt, "msgctxt") + " or null");
        key.msgctxt = std::move(msgctxt->get_ref<std::string&>());
    }
    return R::ok(std::move(key));
}

void to_json(nlohmann::json& j, const CatalogKey& key) {
    j = nlohmann::json::object();
    j["msgid"] = key.msgid;
    j["msgctxt"] = key.msgctxt ? nlohmann::json(*key.msgctxt) : nlohmann::json(nullptr);
}

void from_json(const nlohmann::json& j, CatalogKey& key) {
    auto result = CatalogKey::from_json_value(j);
    if (!result) throw nlohmann::json::other_error::create(501, result.error(), &j);
    key = std::move(*result);
}

std::size_t CatalogKeyHash::operator()(const CatalogKeyView& key) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(key.msgid);
    if (key.msgctxt) {
        std::size_t c = std::hash<std::string_view>{}(*key.msgctxt);
        h ^= c + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    } else {
        // An absent context mixes in a fixed constant rather than a context hash, so it need not
        // collide with an empty context.
        h ^= 0x51ed270b27u;
    }
    return h;
}

}  // namespace vorlane
