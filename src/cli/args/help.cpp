/*
 * Builds help pages, usage lines and the argument names used in error messages, working only from
 * the CommandSpec declarations. render_help joins the about text, the usage line from
 * render_usage, and then the Commands, Arguments and Options sections. Each section goes through
 * write_section, which pads the names to the widest one in that section. The Options section
 * always ends with -h/--help, plus -V/--version when the command declares a version, so these
 * appear even though they are not in `args`.
 */
#include "cli/args/help.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vorlane::args {

namespace {

bool has_user_options(const CommandSpec& command) {
    // Any flag or option makes the usage line show [OPTIONS]. The built-in -h/--help is not
    // counted, so a command with only positionals gets no [OPTIONS].
    return std::any_of(command.args.begin(), command.args.end(),
                       [](const ArgSpec& arg) { return arg.kind != ArgKind::Positional; });
}

std::string positional_name(const ArgSpec& arg) {
    std::string name = "[" + arg.value_name + "]";
    if (arg.multiple) name += "...";
    return name;
}

// A help section: one row per entry, names padded to a common width.
void write_section(std::string& out, const char* heading,
                   const std::vector<std::pair<std::string, std::string>>& rows) {
    // An empty section prints nothing, not even its heading.
    if (rows.empty()) return;
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    out += "\n";
    out += heading;
    out += ":\n";
    for (const auto& [name, help] : rows) {
        out += "  ";
        out += name;
        if (!help.empty()) {
            // The help column starts two spaces after the widest name. With "-h, --help" (10) and
            // "-V, --version" (13), the width is 13, so "-h, --help" gets 13-10+2 = 5 spaces. A
            // row with no help gets no trailing padding.
            out.append(width - name.size() + 2, ' ');
            out += help;
        }
        out += "\n";
    }
}

std::string option_help(const ArgSpec& arg) {
    std::string help = arg.help;
    // The default comes first and then the possible values, in declaration order, so help and the
    // parser's error text list them alike.
    if (arg.default_value) help += " [default: " + *arg.default_value + "]";
    if (!arg.possible_values.empty()) {
        help += " [possible values: ";
        for (std::size_t i = 0; i < arg.possible_values.size(); ++i) {
            if (i > 0) help += ", ";
            help += arg.possible_values[i];
        }
        help += "]";
    }
    return help;
}

std::string option_row_name(const ArgSpec& arg) {
    // Without a short name, four spaces stand in for "-x, " so that every "--long" lines up.
    std::string name = arg.short_name ? std::string("-") + *arg.short_name + ", " : std::string("    ");
    name += "--" + arg.long_name;
    if (arg.kind == ArgKind::Option) name += " <" + arg.value_name + ">";
    return name;
}

}  // namespace

std::string render_usage(const CommandSpec& command, const std::string& command_path) {
    std::string usage = command_path;
    if (has_user_options(command)) usage += " [OPTIONS]";
    for (const ArgSpec& arg : command.args) {
        if (arg.kind == ArgKind::Positional) usage += " " + positional_name(arg);
    }
    if (!command.subcommands.empty()) usage += " [COMMAND]";
    return usage;
}

std::string render_help(const CommandSpec& command, const std::string& command_path) {
    std::string out;
    if (!command.about.empty()) out += command.about + "\n\n";
    out += "Usage: " + render_usage(command, command_path) + "\n";

    std::vector<std::pair<std::string, std::string>> commands;
    for (const CommandSpec& sub : command.subcommands) commands.emplace_back(sub.name, sub.about);
    // Listed after the declared subcommands, matching the `help` subcommand that the parser adds
    // whenever a command has subcommands.
    if (!command.subcommands.empty()) commands.emplace_back("help", kHelpSubcommandAbout);
    write_section(out, "Commands", commands);

    std::vector<std::pair<std::string, std::string>> positionals;
    std::vector<std::pair<std::string, std::string>> options;
    for (const ArgSpec& arg : command.args) {
        if (arg.kind == ArgKind::Positional) {
            positionals.emplace_back(positional_name(arg), option_help(arg));
        } else {
            options.emplace_back(option_row_name(arg), option_help(arg));
        }
    }
    // Built-ins follow the declared options, help first and then version.
    options.emplace_back("-h, --help", "Print help");
    if (command.version) options.emplace_back("-V, --version", "Print version");
    write_section(out, "Arguments", positionals);
    write_section(out, "Options", options);
    return out;
}

std::string render_help_subcommand_help(const std::string& command_path) {
    std::string out = std::string(kHelpSubcommandAbout) + "\n\n";
    out += "Usage: " + command_path + " [COMMAND]...\n";
    write_section(out, "Arguments", {{"[COMMAND]...", "Print help for the subcommand(s)"}});
    return out;
}

std::string argument_display_name(const ArgSpec& arg) {
    switch (arg.kind) {
        case ArgKind::Flag: return "--" + arg.long_name;
        // Uses the long form only, even when a short name exists, so an error reads the same
        // whichever form was typed.
        case ArgKind::Option: return "--" + arg.long_name + " <" + arg.value_name + ">";
        case ArgKind::Positional: return positional_name(arg);
    }
    return arg.id;
}

}  // namespace vorlane::args
