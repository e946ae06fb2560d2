/*
 * Matches argv against a command tree one level at a time. A LevelParser walks argv from a
 * position and sorts each token into a long option, a short cluster, a subcommand name or a
 * positional, recording values into its ArgMatches. A subcommand name hands the rest of argv to a
 * new LevelParser for that subcommand. Its matches are nested into the outer ones, and the outer
 * level reads no further. Any error, help or version request ends the whole parse with a ParseExit
 * carrying text and an exit code. parse_command_line starts after argv[0], which only names the
 * program.
 */
#include "cli/args/parser.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "cli/args/help.h"
#include "cli/args/suggest.h"
#include "util/utf8.h"

namespace vorlane::args {

namespace {

// The program name in usage lines: the file name of the first argument.
std::string program_name(const CommandSpec& root, const std::vector<std::string>& argv) {
    // A missing or empty argv[0], or one whose file name is empty (such as a path ending in a
    // slash), falls back to the root command's name; "/usr/bin/vorlane" gives "vorlane".
    if (argv.empty() || argv.front().empty()) return root.name;
    std::string name = std::filesystem::path(argv.front()).filename().string();
    return name.empty() ? root.name : to_valid_utf8(name);
}

// Every user-given text quoted in a message passes through to_valid_utf8, since argv holds raw
// bytes.
std::string in_quotes(std::string_view text) { return "'" + to_valid_utf8(text) + "'"; }

class LevelParser {
public:
    LevelParser(const CommandSpec& command, std::string command_path, const std::vector<std::string>& argv,
                std::size_t position)
        : command_(command), path_(std::move(command_path)), argv_(argv), pos_(position) {}

    ParseOutcome run() {
        bool only_positionals = false;
        while (pos_ < argv_.size()) {
            const std::string& token = argv_[pos_++];
            // Only the first "--" is a separator. A later "--" is handled like any other bare
            // word.
            if (!only_positionals && token == "--") {
                only_positionals = true;
                continue;
            }
            std::optional<ParseExit> exit;
            // A size above 2 keeps "--" for the branch above, and a size above 1 leaves a lone "-"
            // to be taken as a bare word. After "--", a level with subcommands still reads the
            // next word as a subcommand name.
            if (!only_positionals && token.size() > 2 && token.compare(0, 2, "--") == 0) {
                exit = long_option(token);
            } else if (!only_positionals && token.size() > 1 && token[0] == '-') {
                exit = short_cluster(token);
            } else if (!command_.subcommands.empty()) {
                // At a level with subcommands, the first bare word must name one, so such a level
                // never records positionals.
                return subcommand(token);
            } else {
                exit = positional(token);
            }
            if (exit) return *exit;
        }
        return std::move(matches_);
    }

private:
    // The text is "error: ...", an optional tip, the usage line, and a pointer to --help, sent to
    // standard error with exit code 2.
    ParseExit usage_error(const std::string& message, const std::string& tip = {}, bool show_usage = true) const {
        std::string text = "error: " + message + "\n";
        if (!tip.empty()) text += "\n  tip: " + tip + "\n";
        if (show_usage) text += "\nUsage: " + render_usage(command_, path_) + "\n";
        text += "\nFor more information, try '--help'.\n";
        return ParseExit{kUsageErrorExitCode, "", text};
    }

    ParseExit help_exit() const { return ParseExit{0, render_help(command_, path_), ""}; }
    // Prints the command's declared name, not the program path from argv[0].
    ParseExit version_exit() const { return ParseExit{0, command_.name + " " + *command_.version + "\n", ""}; }

    const ArgSpec* find_long(std::string_view name) const {
        for (const ArgSpec& arg : command_.args) {
            // Positionals have an empty long_name and are skipped, so "--=x" (empty name) cannot
            // match one.
            if (arg.kind != ArgKind::Positional && arg.long_name == name) return &arg;
        }
        return nullptr;
    }
    const ArgSpec* find_short(char name) const {
        for (const ArgSpec& arg : command_.args) {
            // An empty optional<char> never equals a char, so args without a short name never
            // match here.
            if (arg.kind != ArgKind::Positional && arg.short_name == name) return &arg;
        }
        return nullptr;
    }
    bool takes_positionals() const {
        return std::any_of(command_.args.begin(), command_.args.end(),
                           [](const ArgSpec& arg) { return arg.kind == ArgKind::Positional; });
    }

    // Records one occurrence of `arg` with its value (ignored for flags).
    std::optional<ParseExit> record(const ArgSpec& arg, const std::string& value) {
        const bool seen = matches_.has(arg.id);
        // Applies to flags too: "--fix --fix" fails unless the flag is `multiple`.
        if (seen && !arg.multiple) {
            return usage_error("the argument " + in_quotes(argument_display_name(arg)) +
                               " cannot be used multiple times");
        }
        std::vector<std::string>& slot = matches_.values[arg.id];
        if (arg.kind == ArgKind::Flag) {
            // One empty value per occurrence, so the size of the list counts the occurrences.
            slot.emplace_back();
            return std::nullopt;
        }
        // The whole value is checked before splitting. Args with utf8 off keep their bytes as
        // given.
        if (arg.utf8 && !is_valid_utf8(value)) {
            return usage_error("invalid UTF-8 was detected in one or more arguments");
        }
        std::vector<std::string> pieces;
        // With ',' as the delimiter, "a,,b" traces to start 0/cut 1 "a", start 2/cut 2 "", start
        // 3/npos "b". A trailing "a," yields "a" and "".
        if (arg.delimiter) {
            std::size_t start = 0;
            while (true) {
                const std::size_t cut = value.find(*arg.delimiter, start);
                pieces.push_back(value.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
                if (cut == std::string::npos) break;
                start = cut + 1;
            }
        } else {
            pieces.push_back(value);
        }
        for (const std::string& piece : pieces) {
            if (!arg.possible_values.empty() &&
                std::find(arg.possible_values.begin(), arg.possible_values.end(), piece) == arg.possible_values.end()) {
                // Pieces before the bad one are already in the slot, but the parse ends here, so
                // they are never returned.
                return invalid_value(arg, piece);
            }
            slot.push_back(piece);
        }
        return std::nullopt;
    }

    ParseExit invalid_value(const ArgSpec& arg, const std::string& value) const {
        std::string message = "invalid value " + in_quotes(value) + " for " + in_quotes(argument_display_name(arg)) +
                              "\n  [possible values: ";
        for (std::size_t i = 0; i < arg.possible_values.size(); ++i) {
            if (i > 0) message += ", ";
            message += arg.possible_values[i];
        }
        message += "]";
        std::string tip;
        // The tip appears only when closest_match finds a value similar enough.
        if (auto similar = closest_match(value, arg.possible_values))
            tip = "a similar value exists: " + in_quotes(*similar);
        return usage_error(message, tip);
    }

    ParseExit missing_value(const ArgSpec& arg) const {
        return usage_error("a value is required for " + in_quotes(argument_display_name(arg)) +
                           " but none was supplied");
    }

    // The value after an option: the next word, unless it looks like an option itself.
    std::optional<std::string> next_value() {
        if (pos_ >= argv_.size()) return std::nullopt;
        const std::string& next = argv_[pos_];
        // A following word that starts with '-' and is longer than one character is refused. So
        // "--limit -1" or "--out --" report a missing value, while "--out -" takes "-".
        if (next.size() > 1 && next[0] == '-') return std::nullopt;
        ++pos_;
        return next;
    }

    std::optional<ParseExit> long_option(const std::string& token) {
        // The split is at the first '=': "--format=a=b" gives the name "format" (substr(2, 8-2))
        // and the value "a=b".
        const std::size_t equals = token.find('=');
        const std::string name = token.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        std::optional<std::string> inline_value;
        if (equals != std::string::npos) inline_value = token.substr(equals + 1);

        // --help is always built in, and --version only when this command declares a version. Both
        // take precedence over declared args with the same long name, and neither accepts
        // "=value".
        if (name == "help" || (name == "version" && command_.version)) {
            if (inline_value) {
                return usage_error("unexpected value " + in_quotes(*inline_value) + " for " + in_quotes("--" + name) +
                                   " found; no more were expected");
            }
            return name == "help" ? help_exit() : version_exit();
        }
        const ArgSpec* arg = find_long(name);
        // The whole token, including any "=value", is passed for the "-- token" tip, while the
        // message names only "--name".
        if (arg == nullptr) return unknown_argument(token, "--" + name);
        if (arg->kind == ArgKind::Flag) {
            if (inline_value) {
                return usage_error("unexpected value " + in_quotes(*inline_value) + " for " +
                                   in_quotes(argument_display_name(*arg)) + " found; no more were expected");
            }
            return record(*arg, "");
        }
        // An inline value may be empty ("--format="), and it is still recorded. next_value is
        // consulted only when there is no '='.
        std::optional<std::string> value = inline_value ? inline_value : next_value();
        if (!value) return missing_value(*arg);
        return record(*arg, *value);
    }

    std::optional<ParseExit> short_cluster(const std::string& token) {
        // Flags combine ("-ab"). The first option in the cluster takes the rest of the token as
        // its value, so with -l an option, "-lfr" gives "fr". 'h' means help at any place, and any
        // flags recorded before it are dropped with the exit.
        for (std::size_t i = 1; i < token.size(); ++i) {
            const char name = token[i];
            if (name == 'h') return help_exit();
            if (name == 'V' && command_.version) return version_exit();
            const ArgSpec* arg = find_short(name);
            if (arg == nullptr) return unknown_argument(token, std::string("-") + name);
            if (arg->kind == ArgKind::Flag) {
                if (auto exit = record(*arg, "")) return exit;
                continue;
            }
            std::optional<std::string> value;
            if (i + 1 < token.size()) {
                // "-l=de" and "-lde" both give "de", and "-l=" gives an empty value.
                value = token.substr(token[i + 1] == '=' ? i + 2 : i + 1);
            } else {
                value = next_value();
            }
            if (!value) return missing_value(*arg);
            return record(*arg, *value);
        }
        // A cluster made only of flags lets run() go on to the next token.
        return std::nullopt;
    }

    ParseExit unknown_argument(const std::string& token, const std::string& option) const {
        const std::string message = "unexpected argument " + in_quotes(option) + " found";
        // Only long options get name suggestions; an unknown short option can get only the "--"
        // tip below.
        if (option.compare(0, 2, "--") == 0) {
            const std::string name = option.substr(2);
            // An option that belongs to a subcommand, given before it.
            for (const CommandSpec& sub : command_.subcommands) {
                for (const ArgSpec& arg : sub.args) {
                    if (arg.kind != ArgKind::Positional && arg.long_name == name) {
                        return usage_error(message, in_quotes(sub.name + " " + option) + " exists");
                    }
                }
            }
            std::vector<std::string> names;
            for (const ArgSpec& arg : command_.args) {
                if (arg.kind != ArgKind::Positional) names.push_back(arg.long_name);
            }
            // The built-ins are candidates too, so "--hepl" can suggest "--help".
            names.push_back("help");
            if (command_.version) names.push_back("version");
            if (auto similar = closest_match(name, names)) {
                return usage_error(message, "a similar argument exists: " + in_quotes("--" + *similar));
            }
        }
        // The hint about "--" is offered only when this level accepts positionals at all.
        if (takes_positionals()) {
            return usage_error(message, "to pass " + in_quotes(token) + " as a value, use " + in_quotes("-- " + token));
        }
        return usage_error(message);
    }

    std::optional<ParseExit> positional(const std::string& token) {
        // Positionals fill in declaration order; one taking many values takes the rest.
        std::size_t index = 0;
        // positional_index_ counts the single-value positionals already filled, while one taking
        // many values never advances it. With [A, B multiple], the words go to A, B, B, and so on.
        // A positional declared after a multiple one never gets a value.
        for (const ArgSpec& arg : command_.args) {
            if (arg.kind != ArgKind::Positional) continue;
            if (index++ < positional_index_) continue;
            if (!arg.multiple) ++positional_index_;
            return record(arg, token);
        }
        return usage_error("unexpected argument " + in_quotes(token) + " found");
    }

    ParseOutcome subcommand(const std::string& token) {
        for (const CommandSpec& sub : command_.subcommands) {
            if (sub.name != token) continue;
            // The inner parser shares argv and starts right after the subcommand name. It reads to
            // the end, so the outer level returns right after it.
            ParseOutcome inner = LevelParser(sub, path_ + " " + sub.name, argv_, pos_).run();
            if (auto* exit = std::get_if<ParseExit>(&inner)) return *exit;
            matches_.subcommand = sub.name;
            matches_.subcommand_matches = std::make_shared<ArgMatches>(std::move(std::get<ArgMatches>(inner)));
            return std::move(matches_);
        }
        // The loop above runs first, so a declared subcommand named "help" would take the word
        // instead.
        if (token == "help") return help_subcommand();
        return unknown_subcommand(token);
    }

    ParseExit unknown_subcommand(const std::string& token) const {
        std::vector<std::string> names;
        for (const CommandSpec& sub : command_.subcommands) names.push_back(sub.name);
        // The suggestion candidates match the names that help lists, including `help`.
        if (!command_.subcommands.empty()) names.push_back("help");
        std::string tip;
        if (auto similar = closest_match(token, names)) tip = "a similar subcommand exists: " + in_quotes(*similar);
        return usage_error("unrecognized subcommand " + in_quotes(token), tip);
    }

    // `help [COMMAND]...`: the help page of the named (nested) subcommand.
    ParseOutcome help_subcommand() {
        // Each following word steps one level deeper into the subcommand tree. "-h" or "--help"
        // anywhere, or "help" before any subcommand has matched, prints the help subcommand's own
        // page, so "vorlane help help" shows that page.
        const CommandSpec* target = &command_;
        std::string target_path = path_;
        for (; pos_ < argv_.size(); ++pos_) {
            const std::string& word = argv_[pos_];
            if (word == "-h" || word == "--help") {
                return ParseExit{0, render_help_subcommand_help(path_ + " help"), ""};
            }
            if (word == "help" && target == &command_) {
                return ParseExit{0, render_help_subcommand_help(path_ + " help"), ""};
            }
            const CommandSpec* next = nullptr;
            for (const CommandSpec& sub : target->subcommands) {
                // There is no break, so if two subcommands share a name the last one wins.
                if (sub.name == word) next = &sub;
            }
            if (next == nullptr) {
                // Builds a parser for the level where the word failed, so its usage line and
                // suggestions come from that command, for example "vorlane check" in "vorlane help
                // check x".
                LevelParser at_target(*target, target_path, argv_, pos_);
                return at_target.unknown_subcommand(word);
            }
            target = next;
            target_path += " " + next->name;
        }
        // With no further words, this prints the help of the level that was reached, which is this
        // command itself for a bare `help`.
        return ParseExit{0, render_help(*target, target_path), ""};
    }

    // Held by reference, so the spec and argv must outlive the parser. Nested parsers share the
    // same argv.
    const CommandSpec& command_;
    std::string path_;
    const std::vector<std::string>& argv_;
    std::size_t pos_;
    std::size_t positional_index_ = 0;
    ArgMatches matches_;
};

}  // namespace

ParseOutcome parse_command_line(const CommandSpec& root, const std::vector<std::string>& argv) {
    // Position 1 skips argv[0], which is used only for the program name.
    return LevelParser(root, program_name(root, argv), argv, 1).run();
}

}  // namespace vorlane::args
