#include "config/toml_sources.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "config/toml_nesting.h"

namespace vorlane {

namespace {

// Key of the one severity entry a date-time yields where the severity table
// is expected. Holds no "/", so it names no diagnostic code.
constexpr std::string_view kDateTimeSeverityKey = "<date-time>";

bool is_date_time(const toml::node& node) { return node.is_date() || node.is_time() || node.is_date_time(); }

std::optional<std::uint32_t> line_of(const toml::source_region& region) {
    if (region.begin.line == 0) return std::nullopt;
    return static_cast<std::uint32_t>(region.begin.line);
}

// The kind of a value, as a misfit message names it.
std::string_view kind_of(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a float";
        case toml::node_type::boolean: return "a boolean";
        case toml::node_type::date: return "a date";
        case toml::node_type::time: return "a time";
        case toml::node_type::date_time: return "a date-time";
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return node.as_array()->is_array_of_tables() ? "an array of tables" : "an array";
        case toml::node_type::none: break;
    }
    return "nothing";
}

// Where the reading is and what it found. Each reader fills its target from
// one TOML value and returns false when the value does not fit, after
// recording the misfit; the first misfit fails the whole document.
class Reading {
public:
    explicit Reading(bool report_ignored) : report_ignored_(report_ignored) {}

    // Enters the value of `key` (filled from element `element`, 1-based, of
    // the enclosing array when the record is written as one) until the scope
    // ends; `report` makes what is left out inside it reported.
    class Scope {
    public:
        Scope(Reading& reading, std::string_view key, std::optional<std::size_t> element = std::nullopt,
              bool report = false)
            : reading_(reading), report_before_(reading.report_ignored_) {
            reading_.keys_.push_back(Segment{std::string(key), element});
            reading_.report_ignored_ = reading_.report_ignored_ || report;
        }
        ~Scope() {
            reading_.keys_.pop_back();
            reading_.report_ignored_ = report_before_;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Reading& reading_;
        bool report_before_;
    };

    // Records that the value here does not fit: it must be `expected`.
    bool misfit(const toml::node& node, std::string_view expected) {
        std::string message = fmt::format("'{}' must be {}", path(), expected);
        if (std::optional<std::string> note = element_note()) message += " " + *note;
        misfit_ = ConfigProblem{{}, line_of(node.source()), path(), std::move(message), ConfigIgnored::WholeFile};
        return false;
    }

    // Records that `message` (about the value here, or about its `key`) is
    // left out, when that is reported here.
    void left_out(std::optional<std::uint32_t> line, std::string_view message) {
        if (!report_ignored_) return;
        ignored_.push_back(ConfigProblem{{}, line, path(), std::string(message), ConfigIgnored::Key});
    }

    // A key of the table here that no field reads.
    void unknown_key(const toml::key& key) {
        if (!report_ignored_) return;
        Scope scope(*this, key.str());
        ignored_.push_back(ConfigProblem{
            {}, line_of(key.source()), path(), fmt::format("unknown key '{}'", path()), ConfigIgnored::Key});
    }

    // The dotted key path of the value here.
    std::string path() const { return path_of(keys_.size()); }

    // Notes every string of the list here (already read) as a name of `kind`.
    bool list_names(const toml::node& node, ConfiguredName::Kind kind) {
        if (const toml::array* array = node.as_array()) {
            for (const toml::node& element : *array) {
                if (const toml::value<std::string>* text = element.as_string()) {
                    names_.push_back(ConfiguredName{kind, {}, line_of(element.source()), path(), text->get(), {}});
                }
            }
        }
        return true;
    }

    // Notes every entry of the severity table here (already read), at the
    // line of its code.
    bool severity_names(const toml::node& node) {
        if (const toml::table* table = node.as_table()) {
            for (const auto& [code, name] : *table) {
                if (const toml::value<std::string>* text = name.as_string()) {
                    names_.push_back(ConfiguredName{ConfiguredName::Kind::Severity,
                                                    {},
                                                    line_of(code.source()),
                                                    path(),
                                                    std::string(code.str()),
                                                    text->get()});
                }
            }
        }
        return true;
    }

    std::vector<ConfiguredName> take_names() { return std::move(names_); }

    const std::optional<ConfigProblem>& first_misfit() const { return misfit_; }

    // What was left out, by line (keys of one line by name).
    std::vector<ConfigProblem> left_out_by_line() && {
        std::stable_sort(ignored_.begin(), ignored_.end(), [](const ConfigProblem& a, const ConfigProblem& b) {
            return std::tie(a.line, a.key) < std::tie(b.line, b.key);
        });
        return std::move(ignored_);
    }

private:
    struct Segment {
        std::string key;
        std::optional<std::size_t> element;
    };

    // The dotted path of the first `count` keys.
    std::string path_of(std::size_t count) const {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) text += '.';
            text += toml_key_text(keys_[i].key);
        }
        return text;
    }

    // "(element N of the array 'PATH')" for the innermost key filled by position.
    std::optional<std::string> element_note() const {
        for (std::size_t i = keys_.size(); i-- > 0;) {
            if (keys_[i].element) return fmt::format("(element {} of the array '{}')", *keys_[i].element, path_of(i));
        }
        return std::nullopt;
    }

    std::vector<Segment> keys_;
    bool report_ignored_;
    std::vector<ConfigProblem> ignored_;
    std::optional<ConfigProblem> misfit_;
    std::vector<ConfiguredName> names_;
};

bool read_text(const toml::node& node, std::string& out, Reading& reading) {
    const toml::value<std::string>* text = node.as_string();
    if (text == nullptr) return reading.misfit(node, fmt::format("a string, not {}", kind_of(node)));
    out = text->get();
    return true;
}

bool read_text_list(const toml::node& node, std::vector<std::string>& out, Reading& reading) {
    const toml::array* array = node.as_array();
    if (array == nullptr) return reading.misfit(node, fmt::format("an array of strings, not {}", kind_of(node)));
    std::vector<std::string> items;
    items.reserve(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) {
        const toml::node& element = *array->get(i);
        const toml::value<std::string>* text = element.as_string();
        if (text == nullptr) {
            return reading.misfit(element,
                                  fmt::format("an array of strings, but element {} is {}", i + 1, kind_of(element)));
        }
        items.push_back(text->get());
    }
    out = std::move(items);
    return true;
}

bool read_path_list(const toml::node& node, std::vector<std::filesystem::path>& out, Reading& reading) {
    std::vector<std::string> items;
    if (!read_text_list(node, items, reading)) return false;
    out.assign(items.begin(), items.end());
    return true;
}

template <typename T, typename Read>
bool read_optional(const toml::node& node, std::optional<T>& out, Reading& reading, Read read) {
    T value{};
    if (!read(node, value, reading)) return false;
    out = std::move(value);
    return true;
}

bool read_optional_text(const toml::node& node, std::optional<std::string>& out, Reading& reading) {
    return read_optional(node, out, reading, read_text);
}

bool read_optional_path(const toml::node& node, std::optional<std::filesystem::path>& out, Reading& reading) {
    std::string text;
    if (!read_text(node, text, reading)) return false;
    out = std::filesystem::path(text);
    return true;
}

bool read_optional_text_list(const toml::node& node, std::optional<std::vector<std::string>>& out, Reading& reading) {
    return read_optional(node, out, reading, read_text_list);
}

bool read_severity_map(const toml::node& node, std::map<std::string, std::string>& out, Reading& reading) {
    if (is_date_time(node)) {
        std::ostringstream text;
        if (const auto* date = node.as_date()) text << date->get();
        if (const auto* time = node.as_time()) text << time->get();
        if (const auto* date_time = node.as_date_time()) text << date_time->get();
        out = {{std::string(kDateTimeSeverityKey), text.str()}};
        reading.left_out(line_of(node.source()),
                         fmt::format("'{}' is {}, which names no diagnostic code", reading.path(), kind_of(node)));
        return true;
    }
    const toml::table* table = node.as_table();
    if (table == nullptr) return reading.misfit(node, fmt::format("a table of strings, not {}", kind_of(node)));
    std::map<std::string, std::string> map;
    for (const auto& [key, value] : *table) {
        Reading::Scope scope(reading, key.str());
        std::string name;
        if (!read_text(value, name, reading)) return false;
        map[std::string(key.str())] = std::move(name);
    }
    out = std::move(map);
    return true;
}

// One field of a record: its key and how to read it into the record.
// `reported` makes what is left out inside its value reported.
template <typename Record>
struct Field {
    std::string_view key;
    std::function<bool(const toml::node&, Record&, Reading&)> read;
    bool reported = false;
};

// Reads a record from a table (by key, unknown keys skipped), an array (by
// position, extra elements ignored) or a date-time (the empty record).
template <typename Record>
bool read_record(const toml::node& node, const std::vector<Field<Record>>& fields, Record& out, Reading& reading) {
    Record record{};
    if (const toml::table* table = node.as_table()) {
        for (const auto& [key, value] : *table) {
            // A named copy: clang 14 cannot capture a structured binding.
            const std::string_view name = key.str();
            const auto field =
                std::find_if(fields.begin(), fields.end(), [name](const Field<Record>& f) { return f.key == name; });
            if (field == fields.end()) {
                reading.unknown_key(key);
                continue;
            }
            Reading::Scope scope(reading, key.str(), std::nullopt, field->reported);
            if (!field->read(value, record, reading)) return false;
        }
    } else if (const toml::array* array = node.as_array()) {
        const std::size_t count = std::min(array->size(), fields.size());
        for (std::size_t i = 0; i < count; ++i) {
            Reading::Scope scope(reading, fields[i].key, i + 1, fields[i].reported);
            if (!fields[i].read(*array->get(i), record, reading)) return false;
        }
        if (array->size() > fields.size()) {
            const std::string extra = array->size() == fields.size() + 1
                                          ? fmt::format("element {} is", fields.size() + 1)
                                          : fmt::format("elements {} to {} are", fields.size() + 1, array->size());
            reading.left_out(line_of(array->get(fields.size())->source()),
                             fmt::format("'{}' as an array sets {} {} by position; {} extra", reading.path(),
                                         fields.size(), fields.size() == 1 ? "key" : "keys", extra));
        }
    } else if (is_date_time(node)) {
        reading.left_out(line_of(node.source()),
                         fmt::format("'{}' is {}, which sets nothing", reading.path(), kind_of(node)));
    } else {
        return reading.misfit(node, fmt::format("a table, not {}", kind_of(node)));
    }
    out = std::move(record);
    return true;
}

bool read_diagnostics(const toml::node& node, PartialDiagnosticsConfig& out, Reading& reading) {
    using R = PartialDiagnosticsConfig;
    static const std::vector<Field<R>> fields{
        {"select",
         [](const toml::node& n, R& r, Reading& g) {
             return read_optional_text_list(n, r.select, g) && g.list_names(n, ConfiguredName::Kind::Code);
         }},
        {"ignore",
         [](const toml::node& n, R& r, Reading& g) {
             return read_text_list(n, r.ignore, g) && g.list_names(n, ConfiguredName::Kind::Code);
         }},
        {"severity", [](const toml::node& n, R& r,
                        Reading& g) { return read_severity_map(n, r.severity, g) && g.severity_names(n); }},
    };
    return read_record(node, fields, out, reading);
}

bool read_unchanged(const toml::node& node, PartialUnchangedConfig& out, Reading& reading) {
    using R = PartialUnchangedConfig;
    static const std::vector<Field<R>> fields{
        {"ignore", [](const toml::node& n, R& r, Reading& g) { return read_text_list(n, r.ignore, g); }},
    };
    return read_record(node, fields, out, reading);
}

bool read_partial_config(const toml::node& node, PartialConfig& out, Reading& reading) {
    using R = PartialConfig;
    static const std::vector<Field<R>> fields{
        {"locale_dirs", [](const toml::node& n, R& r, Reading& g) { return read_path_list(n, r.locale_dirs, g); }},
        {"default_locale",
         [](const toml::node& n, R& r, Reading& g) { return read_optional_text(n, r.default_locale, g); }},
        {"domains", [](const toml::node& n, R& r, Reading& g) { return read_optional_text_list(n, r.domains, g); }},
        {"extra_keywords",
         [](const toml::node& n, R& r, Reading& g) {
             return read_text_list(n, r.extra_keywords, g) && g.list_names(n, ConfiguredName::Kind::Keyword);
         }},
        {"jinja_extensions",
         [](const toml::node& n, R& r, Reading& g) { return read_text_list(n, r.jinja_extensions, g); }},
        {"inlay_hint_locale",
         [](const toml::node& n, R& r, Reading& g) { return read_optional_text(n, r.inlay_hint_locale, g); }},
        {"diagnostics", [](const toml::node& n, R& r, Reading& g) { return read_diagnostics(n, r.diagnostics, g); }},
        {"unchanged", [](const toml::node& n, R& r, Reading& g) { return read_unchanged(n, r.unchanged, g); }},
        {"pybabel_path",
         [](const toml::node& n, R& r, Reading& g) { return read_optional_path(n, r.pybabel_path, g); }},
    };
    return read_record(node, fields, out, reading);
}

bool read_pyproject_tool(const toml::node& node, PyprojectTool& out, Reading& reading) {
    using R = PyprojectTool;
    static const std::vector<Field<R>> fields{
        {"vorlane",
         [](const toml::node& n, R& r, Reading& g) { return read_optional(n, r.vorlane, g, read_partial_config); },
         /*reported=*/true},
    };
    return read_record(node, fields, out, reading);
}

bool read_pyproject_wrapper(const toml::node& node, PyprojectWrapper& out, Reading& reading) {
    using R = PyprojectWrapper;
    static const std::vector<Field<R>> fields{
        {"tool",
         [](const toml::node& n, R& r, Reading& g) { return read_optional(n, r.tool, g, read_pyproject_tool); }},
    };
    return read_record(node, fields, out, reading);
}

ConfigProblem unparsable(std::optional<std::uint32_t> line, std::string_view why) {
    return ConfigProblem{{}, line, {}, fmt::format("cannot be parsed ({})", why), ConfigIgnored::WholeFile};
}

// Parses the document and reads its root table with `read`; what is left out
// at the root is reported when `report_root` is set.
template <typename Record, typename Read>
TomlReading<Record> read_document(std::string_view text, Read read, bool report_root) {
    using R = Result<Record>;
    // The reader recurses once per level of nesting, while parsing and while
    // freeing its tree: a deeper document is refused before it is read.
    if (const TomlNesting nesting = toml_nesting(text, kMaxTomlDepth); nesting.depth > kMaxTomlDepth) {
        const std::string why = fmt::format("nested more than {} levels deep", kMaxTomlDepth);
        return {R::err(why), {unparsable(nesting.line, why)}};
    }
    try {
        toml::table document = toml::parse(text);
        Reading reading(report_root);
        Record record{};
        if (!read(document, record, reading)) {
            return {R::err("a configuration value has the wrong type"), {*reading.first_misfit()}};
        }
        std::vector<ConfiguredName> names = reading.take_names();
        return {R::ok(std::move(record)), std::move(reading).left_out_by_line(), std::move(names)};
    } catch (const toml::parse_error& error) {
        return {R::err(std::string(error.description())), {unparsable(line_of(error.source()), error.description())}};
    } catch (const std::exception& error) {
        return {R::err(error.what()), {unparsable(std::nullopt, error.what())}};
    }
}

}  // namespace

TomlReading<PartialConfig> read_vorlane_toml(std::string_view text) {
    return read_document<PartialConfig>(text, read_partial_config, /*report_root=*/true);
}

TomlReading<PyprojectWrapper> read_pyproject_toml(std::string_view text) {
    return read_document<PyprojectWrapper>(text, read_pyproject_wrapper, /*report_root=*/false);
}

Result<PartialConfig> parse_config_file(std::string_view text) { return read_vorlane_toml(text).record; }

Result<PyprojectWrapper> parse_pyproject_file(std::string_view text) { return read_pyproject_toml(text).record; }

}  // namespace vorlane
