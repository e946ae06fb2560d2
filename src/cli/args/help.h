#pragma once
// Help pages and usage lines generated from command declarations.
#include <string>

#include "cli/args/command_spec.h"

namespace vorlane::args {

// The about text of the parser's own `help` subcommand.
inline constexpr const char* kHelpSubcommandAbout = "Print this message or the help of the given subcommand(s)";

// "vorlane check [OPTIONS] [PATHS]...": `command_path` names the program and
// the subcommands leading to `command` ("vorlane check").
std::string render_usage(const CommandSpec& command, const std::string& command_path);

// The whole help page of `command`, ending in a newline.
std::string render_help(const CommandSpec& command, const std::string& command_path);

// The help page of the `help` subcommand itself.
std::string render_help_subcommand_help(const std::string& command_path);

// "--output-format <OUTPUT_FORMAT>", "--fix", "[PATHS]...", "-l, --locale <LOCALE>" without the
// short form: how an argument is named in error messages.
std::string argument_display_name(const ArgSpec& arg);

}  // namespace vorlane::args
