#pragma once
// Declarations the argument parser matches a command line against: a tree of
// commands, each with its flags, options and positional arguments. Help pages,
// usage lines and error messages are generated from these declarations alone.
#include <optional>
#include <string>
#include <vector>

namespace vorlane::args {

enum class ArgKind {
    Flag,  // --name, no value
    Option,  // --name VALUE, --name=VALUE, -x VALUE, -xVALUE, -x=VALUE
    Positional,  // a bare word
};

struct ArgSpec {
    std::string id;  // the key its values are read back by
    ArgKind kind = ArgKind::Flag;
    std::string long_name;  // without the dashes; empty for positionals
    std::optional<char> short_name;  // without the dash
    std::string value_name;  // shown as <VALUE_NAME> (options) or [VALUE_NAME] (positionals)
    std::string help;
    // Repeatable options, and positionals taking any number of values.
    bool multiple = false;
    // Each value is split at this character; the pieces (empty ones included)
    // become separate values.
    std::optional<char> delimiter;
    // When not empty, the only accepted values, in the order help lists them.
    std::vector<std::string> possible_values;
    std::optional<std::string> default_value;  // shown in help; filled in by the reader
    // Text values must be valid UTF-8; paths are taken as the bytes given.
    bool utf8 = true;
};

struct CommandSpec {
    std::string name;
    std::string about;
    std::optional<std::string> version;  // adds -V/--version to this command only
    std::vector<ArgSpec> args;
    std::vector<CommandSpec> subcommands;  // a `help` subcommand is added when not empty
};

}  // namespace vorlane::args
