/*
 * Builds a reproducible Python source tree for extraction benchmarks: one seeded mt19937 makes
 * every choice, so the same seed, file count and function count always give the same files. write
 * lays out the modules in packages, module builds each file from a fixed header plus functions
 * whose body lines come from gettext_line or plain_line, and word and sentence supply the random
 * text. The number of keyword calls written flows back through a counter passed by reference from
 * write into module and gettext_line. Every draw advances the one shared generator, so adding,
 * removing or reordering a draw changes all the output that follows it.
 */
#pragma once
// Deterministic generator of a synthetic Python project: packages of modules
// that mix ordinary code with gettext calls of every layout, f-strings,
// formatting before the call, comments and concatenations.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vorlane::bench {

struct PythonCorpusStats {
    std::size_t files = 0;
    std::size_t bytes = 0;
    std::size_t calls = 0;  // keyword calls written (each yields one record)
};

class PythonCorpusWriter {
public:
    // The fixed default seed makes two runs write identical corpora; pass another seed to vary
    // them.
    explicit PythonCorpusWriter(unsigned seed = 20260922u) : rng_(seed) {}

    // Writes `file_count` modules below `root`, 40 modules per package.
    PythonCorpusStats write(const std::filesystem::path& root, std::size_t file_count, std::size_t functions_per_file) {
        PythonCorpusStats stats;
        for (std::size_t i = 0; i < file_count; ++i) {
            // i / 40 picks the package and i % 4 the sub folder, so i = 45 lands in pkg1/sub1 and
            // each package spreads its 40 modules over four folders of 10.
            const std::filesystem::path package =
                root / ("pkg" + std::to_string(i / 40)) / ("sub" + std::to_string(i % 4));
            std::filesystem::create_directories(package);
            // Only i % 40 in 0..3 qualifies; because 40 is a multiple of 4, these are sub0 to
            // sub3, so each sub folder gets exactly one __init__.py.
            if (i % 40 < 4) std::ofstream(package / "__init__.py") << "";
            const std::string text = module(i, functions_per_file, stats.calls);
            std::ofstream(package / ("module_" + std::to_string(i) + ".py"), std::ios::binary) << text;
            stats.files += 1;
            stats.bytes += text.size();
        }
        return stats;
    }

private:
    std::string word() {
        static const char* const words[] = {"account", "settings", "profile",  "invoice", "report", "message",
                                            "upload",  "download", "password", "welcome", "error",  "server",
                                            "folder",  "language", "country",  "payment", "search", "result"};
        return words[rng_() % (sizeof words / sizeof *words)];
    }
    std::string sentence() {
        std::string s = word();
        // Capitalizes by ASCII offset, which works because every word in the table starts with a
        // lowercase letter.
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
        // Adds 2 to 7 more words, so a sentence has 3 to 8 words.
        const int n = 2 + static_cast<int>(rng_() % 6);
        for (int i = 0; i < n; ++i) s += " " + word();
        return s;
    }

    std::string gettext_line(std::size_t& calls) {
        // Counted before the switch because each of the 12 cases writes exactly one keyword call.
        ++calls;
        switch (rng_() % 12) {
            case 0: return "    title = _(\"" + sentence() + "\")\n";
            case 1: return "    label = gettext('" + sentence() + "')\n";
            case 2:
                return "    text = ngettext(\"%(num)d " + word() + "\", \"%(num)d " + word() +
                       "s\", count) % {\"num\": count}\n";
            case 3: return "    menu = pgettext(\"" + word() + "\", \"" + sentence() + "\")\n";
            case 4: return "    note = _(\"" + sentence() + " \"\n             \"" + sentence() + ".\")\n";
            // pybabel 2.10 fails on an f-string inside a call, so the f-string stays outside.
            case 5: return "    shown = f\"{user}: \" + _(\"" + sentence() + "\")\n";
            case 6: return "    fmt = _(\"" + word() + " %s\" % user)\n";
            // A triple-quoted literal that spans two source lines.
            case 7: return "    lazy = gettext_lazy(\"\"\"" + sentence() + "\n    " + sentence() + "\"\"\")\n";
            // Pairs an escaped newline inside the literal with a trailing comment after the call.
            case 8: return "    self.flash(_(\"" + sentence() + "\\n\"), category=\"info\")  # shown once\n";
            case 9: return "    other = dngettext(\"admin\", \"" + word() + "\", \"" + word() + "s\", n)\n";
            case 10: return "    raise ValueError(_(\"Invalid " + word() + ": {}\").format(value))\n";
            default: return "    escaped = _('" + word() + "\\'s " + word() + " \\u00e9')\n";
        }
    }

    // These lines hold strings and comments outside any keyword call; cases 1 and 6 write two
    // lines each.
    std::string plain_line() {
        switch (rng_() % 8) {
            case 0: return "    result = [item." + word() + " for item in items if item.active]\n";
            case 1: return "    if not " + word() + ":\n        return None\n";
            case 2: return "    # " + sentence() + "\n";
            case 3:
                return "    value = compute(" + word() + ", key=\"" + word() +
                       "\", limit=" + std::to_string(rng_() % 100) + ")\n";
            case 4: return "    log.debug(\"" + sentence() + " %s\", " + word() + ")\n";
            case 5: return "    data = {\"" + word() + "\": " + word() + ", \"" + word() + "\": [1, 2, 3]}\n";
            case 6: return "    for index, entry in enumerate(entries):\n        total += entry.amount * index\n";
            default: return "    return " + word() + "." + word() + "(" + word() + ")\n";
        }
    }

    std::string module(std::size_t index, std::size_t functions, std::size_t& calls) {
        std::string text = "\"\"\"Module " + std::to_string(index) + ": " + sentence() + ".\"\"\"\n";
        text += "from gettext import gettext as _, ngettext, pgettext, dngettext\n";
        text += "from .lazy import gettext_lazy\nimport logging\n\nlog = logging.getLogger(__name__)\n\n\n";
        text += "class " + word() + "_view" + std::to_string(index) + ":\n    \"\"\"" + sentence() + "\"\"\"\n\n";
        for (std::size_t f = 0; f < functions; ++f) {
            // The def starts at column 0, so the handlers are module-level functions that follow
            // the class, not its methods.
            text += "def handle_" + word() + "_" + std::to_string(f) + "(self, user, items, count, n, value):\n";
            // Each function gets 4 to 11 body lines, and each line is a gettext line with odds of
            // about one in three.
            const int lines = 4 + static_cast<int>(rng_() % 8);
            for (int l = 0; l < lines; ++l) text += (rng_() % 3 == 0) ? gettext_line(calls) : plain_line();
            text += "    return None\n\n\n";
        }
        return text;
    }

    // The single generator shared by every helper; its state sets the whole corpus.
    std::mt19937 rng_;
};

}  // namespace vorlane::bench
