#pragma once
// What a configuration file held that loading left out, so that the user can
// be told: a file that cannot be read or parsed, or that gives a known key a
// value of the wrong kind (the whole file is then ignored), and a key vorlane
// does not know (only that key is ignored). Describing a problem changes
// nothing about what is loaded.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorlane {

// How much of the file a problem cost: a key, the whole file, or nothing
// that loading left out (a value kept as written that cannot take effect as
// meant; the message says what follows from it).
enum class ConfigIgnored { Key, WholeFile, Nothing };

struct ConfigProblem {
    std::filesystem::path file;  // the project root joined with the file's name
    std::optional<std::uint32_t> line;  // 1-based, when the reader gives one
    // The key as a dotted path from the file's root ("diagnostics.selct",
    // "tool.vorlane.locale_dir"); empty when the problem concerns no key.
    std::string key;
    // What is wrong, as a sentence without the consequence ("unknown key
    // 'diagnostics.selct'").
    std::string message;
    ConfigIgnored ignored = ConfigIgnored::Key;

    friend bool operator==(const ConfigProblem&, const ConfigProblem&) = default;
};

// "FILE:LINE: MESSAGE (ignored)", "FILE:LINE: MESSAGE; the whole file is
// ignored" or "FILE:LINE: MESSAGE" (no ":LINE" when the line is unknown),
// always one line: line breaks and other control characters, wherever they
// come from (a path, a key, the reader's message), are written as escapes.
std::string describe_config_problem(const ConfigProblem& problem);

// A key path segment as TOML would accept it: bare when it consists of ASCII
// letters, digits, "_" and "-" only, else quoted with backslash escapes.
std::string toml_key_text(std::string_view key);

}  // namespace vorlane
