#include "config/toml_sources.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <toml++/toml.h>

namespace vorlane {

namespace {

// Key of the one severity entry a date-time yields where the severity table
// is expected. Holds no "/", so it names no diagnostic code.
constexpr std::string_view kDateTimeSeverityKey = "<date-time>";

bool is_date_time(const toml::node& node) { return node.is_date() || node.is_time() || node.is_date_time(); }

// Each reader fills its target from one TOML value and returns false when the
// value does not fit; the first misfit fails the whole document.

bool read_text(const toml::node& node, std::string& out) {
    const toml::value<std::string>* text = node.as_string();
    if (text == nullptr) return false;
    out = text->get();
    return true;
}

bool read_text_list(const toml::node& node, std::vector<std::string>& out) {
    const toml::array* array = node.as_array();
    if (array == nullptr) return false;
    std::vector<std::string> items;
    items.reserve(array->size());
    for (const toml::node& element : *array) {
        std::string item;
        if (!read_text(element, item)) return false;
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

bool read_path_list(const toml::node& node, std::vector<std::filesystem::path>& out) {
    std::vector<std::string> items;
    if (!read_text_list(node, items)) return false;
    out.assign(items.begin(), items.end());
    return true;
}

template <typename T, typename Read>
bool read_optional(const toml::node& node, std::optional<T>& out, Read read) {
    T value{};
    if (!read(node, value)) return false;
    out = std::move(value);
    return true;
}

bool read_optional_text(const toml::node& node, std::optional<std::string>& out) {
    return read_optional(node, out, read_text);
}

bool read_optional_path(const toml::node& node, std::optional<std::filesystem::path>& out) {
    std::string text;
    if (!read_text(node, text)) return false;
    out = std::filesystem::path(text);
    return true;
}

bool read_optional_text_list(const toml::node& node, std::optional<std::vector<std::string>>& out) {
    return read_optional(node, out, read_text_list);
}

bool read_severity_map(const toml::node& node, std::map<std::string, std::string>& out) {
    if (is_date_time(node)) {
        std::ostringstream text;
        if (const auto* date = node.as_date()) text << date->get();
        if (const auto* time = node.as_time()) text << time->get();
        if (const auto* date_time = node.as_date_time()) text << date_time->get();
        out = {{std::string(kDateTimeSeverityKey), text.str()}};
        return true;
    }
    const toml::table* table = node.as_table();
    if (table == nullptr) return false;
    std::map<std::string, std::string> map;
    for (const auto& [key, value] : *table) {
        std::string name;
        if (!read_text(value, name)) return false;
        map[std::string(key.str())] = std::move(name);
    }
    out = std::move(map);
    return true;
}

// One field of a record: its key and how to read it into the record.
template <typename Record>
struct Field {
    std::string_view key;
    std::function<bool(const toml::node&, Record&)> read;
};

// Reads a record from a table (by key, unknown keys skipped), an array (by
// position, extra elements ignored) or a date-time (the empty record).
template <typename Record>
bool read_record(const toml::node& node, const std::vector<Field<Record>>& fields, Record& out) {
    Record record{};
    if (const toml::table* table = node.as_table()) {
        for (const auto& [key, value] : *table) {
            for (const Field<Record>& field : fields) {
                if (field.key != key.str()) continue;
                if (!field.read(value, record)) return false;
                break;
            }
        }
    } else if (const toml::array* array = node.as_array()) {
        std::size_t count = std::min(array->size(), fields.size());
        for (std::size_t i = 0; i < count; ++i) {
            if (!fields[i].read(*array->get(i), record)) return false;
        }
    } else if (!is_date_time(node)) {
        return false;
    }
    out = std::move(record);
    return true;
}

bool read_diagnostics(const toml::node& node, PartialDiagnosticsConfig& out) {
    static const std::vector<Field<PartialDiagnosticsConfig>> fields{
        {"select",
         [](const toml::node& n, PartialDiagnosticsConfig& r) { return read_optional_text_list(n, r.select); }},
        {"ignore", [](const toml::node& n, PartialDiagnosticsConfig& r) { return read_text_list(n, r.ignore); }},
        {"severity", [](const toml::node& n, PartialDiagnosticsConfig& r) { return read_severity_map(n, r.severity); }},
    };
    return read_record(node, fields, out);
}

bool read_unchanged(const toml::node& node, PartialUnchangedConfig& out) {
    static const std::vector<Field<PartialUnchangedConfig>> fields{
        {"ignore", [](const toml::node& n, PartialUnchangedConfig& r) { return read_text_list(n, r.ignore); }},
    };
    return read_record(node, fields, out);
}

bool read_partial_config(const toml::node& node, PartialConfig& out) {
    using R = PartialConfig;
    static const std::vector<Field<R>> fields{
        {"locale_dirs", [](const toml::node& n, R& r) { return read_path_list(n, r.locale_dirs); }},
        {"default_locale", [](const toml::node& n, R& r) { return read_optional_text(n, r.default_locale); }},
        {"domains", [](const toml::node& n, R& r) { return read_optional_text_list(n, r.domains); }},
        {"extra_keywords", [](const toml::node& n, R& r) { return read_text_list(n, r.extra_keywords); }},
        {"jinja_extensions", [](const toml::node& n, R& r) { return read_text_list(n, r.jinja_extensions); }},
        {"inlay_hint_locale", [](const toml::node& n, R& r) { return read_optional_text(n, r.inlay_hint_locale); }},
        {"diagnostics", [](const toml::node& n, R& r) { return read_diagnostics(n, r.diagnostics); }},
        {"unchanged", [](const toml::node& n, R& r) { return read_unchanged(n, r.unchanged); }},
        {"pybabel_path", [](const toml::node& n, R& r) { return read_optional_path(n, r.pybabel_path); }},
    };
    return read_record(node, fields, out);
}

bool read_pyproject_tool(const toml::node& node, PyprojectTool& out) {
    static const std::vector<Field<PyprojectTool>> fields{
        {"vorlane",
         [](const toml::node& n, PyprojectTool& r) { return read_optional(n, r.vorlane, read_partial_config); }},
    };
    return read_record(node, fields, out);
}

bool read_pyproject_wrapper(const toml::node& node, PyprojectWrapper& out) {
    static const std::vector<Field<PyprojectWrapper>> fields{
        {"tool",
         [](const toml::node& n, PyprojectWrapper& r) { return read_optional(n, r.tool, read_pyproject_tool); }},
    };
    return read_record(node, fields, out);
}

// Parses the document and reads its root table with `read`.
template <typename Record, typename Read>
Result<Record> parse_document(std::string_view text, Read read) {
    try {
        toml::table document = toml::parse(text);
        Record record{};
        if (!read(document, record)) return Result<Record>::err("a configuration value has the wrong type");
        return Result<Record>::ok(std::move(record));
    } catch (const toml::parse_error& error) {
        return Result<Record>::err(std::string(error.description()));
    } catch (const std::exception& error) {
        return Result<Record>::err(error.what());
    }
}

}  // namespace

Result<PartialConfig> parse_config_file(std::string_view text) {
    return parse_document<PartialConfig>(text, read_partial_config);
}

Result<PyprojectWrapper> parse_pyproject_file(std::string_view text) {
    return parse_document<PyprojectWrapper>(text, read_pyproject_wrapper);
}

}  // namespace vorlane
