// What a folder event costs the language server's own catalog watcher on a
// large workspace: the rescan it runs once the folder events pause (the
// workspace walk, the watch plan, the watches made to match it, the catalog
// list replaced), beside the start-up's workspace scan, and how many
// directories are watched against how many the workspace has.
//
//   folder_rescan_bench [--dir DIR] [--runs N] [--locales N] [--packages N]
//                       [--vendored N] [--examples N]
//
// Without --dir a workspace is generated in a temporary directory (removed at
// the end): a locale directory of N locales with three domains and their
// templates, N packages of Python modules and templates, N vendored packages
// (a node_modules-like tree, three levels of folders) and N example
// applications with catalogs of their own. Catalog contents do not matter to a
// rescan, only paths do. --dir runs on an existing tree (a copy of a real
// project: it moves its locale directory away and back).
#include <fmt/format.h>
#include <stdlib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/discovery.h"
#include "config/config.h"
#include "server/catalog_places.h"
#include "server/catalog_watch_plan.h"
#include "server/server.h"
#include "server/tasks/catalog_watcher.h"
#include "util/fs_walk.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace vorlane;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `run` `runs` times; the median in milliseconds.
template <typename Run>
double timed(int runs, Run&& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(ms_since(start));
    }
    return median(times);
}

// A client that takes every message and answers nothing.
class NullChannel : public lsp::ClientChannel {
public:
    void send_notification(std::string_view, const nlohmann::json&) override {}
    lsp::ClientResult send_request(std::string_view, const nlohmann::json&) override {
        return lsp::ClientResult::ok(nullptr);
    }
};

void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Sizes {
    int locales = 100;
    int packages = 300;
    int vendored = 3000;
    int examples = 20;
};

void generate(const fs::path& root, const Sizes& sizes) {
    const std::string header = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    write(root / "setup.py", "");
    for (const char* domain : {"messages", "admin", "mail"}) {
        write(root / "locales" / fmt::format("{}.pot", domain), header);
        for (int l = 0; l < sizes.locales; ++l) {
            write(root / "locales" / fmt::format("l{:03}", l) / "LC_MESSAGES" / fmt::format("{}.po", domain), header);
        }
    }
    for (int p = 0; p < sizes.packages; ++p) {
        const fs::path package = root / "app" / fmt::format("pkg{:03}", p);
        write(package / "__init__.py", "");
        for (int m = 0; m < 10; ++m) write(package / fmt::format("module_{}.py", m), "_(\"Hello\")\n");
        for (int t = 0; t < 3; ++t) write(package / "templates" / fmt::format("page_{}.html", t), "{{ _('Hi') }}\n");
    }
    for (int v = 0; v < sizes.vendored; ++v) {
        const fs::path package = root / "node_modules" / fmt::format("dep{:04}", v);
        for (int f = 0; f < 10; ++f) {
            write(package / (f < 5 ? "lib" : "lib/inner") / fmt::format("file_{}.js", f), "x\n");
        }
    }
    for (int e = 0; e < sizes.examples; ++e) {
        const fs::path example = root / "examples" / fmt::format("ex{:02}", e);
        write(example / "babel" / "messages.pot", header);
        for (const char* locale : {"de", "fr", "nl"}) {
            write(example / "translations" / locale / "LC_MESSAGES" / "messages.po", header);
        }
    }
}

struct TreeCounts {
    std::size_t files = 0;
    std::size_t directories = 0;
};

TreeCounts count(const fs::path& root) {
    TreeCounts counts;
    walk_directory(root, {}, [&](const WalkEntry& entry) {
        if (entry.kind == WalkEntryKind::File) counts.files += 1;
        if (entry.kind == WalkEntryKind::Directory) counts.directories += 1;
    });
    return counts;
}

// The locale directory (the folder holding `<locale>/LC_MESSAGES`) of the
// first catalog in the catalog layout, to move away and back.
fs::path locale_folder_of(const std::vector<fs::path>& catalogs) {
    for (const fs::path& catalog : catalogs) {
        if (catalog.parent_path().filename() == "LC_MESSAGES") return catalog.parent_path().parent_path().parent_path();
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> given;
    int runs = 7;
    Sizes sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--dir") {
            given = fs::absolute(next());
        } else if (arg == "--runs") {
            runs = std::stoi(next());
        } else if (arg == "--locales") {
            sizes.locales = std::stoi(next());
        } else if (arg == "--packages") {
            sizes.packages = std::stoi(next());
        } else if (arg == "--vendored") {
            sizes.vendored = std::stoi(next());
        } else if (arg == "--examples") {
            sizes.examples = std::stoi(next());
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", arg.c_str());
            return 2;
        }
    }
    fs::path root;
    std::string made;
    if (given) {
        root = *given;
    } else {
        std::string pattern = (fs::temp_directory_path() / "vorlane-rescan-XXXXXX").string();
        made = ::mkdtemp(pattern.data());
        root = made;
        generate(root, sizes);
    }

    const TreeCounts counts = count(root);
    Server server = new_server(lsp::ClientHandle(std::make_shared<NullChannel>()), std::make_shared<TaskExecutor>());
    server.state->workspace_root.set(root);
    const std::vector<fs::path> expected = expected_locale_dirs(root, Config{});

    // The start-up's scan reads every source file for the markers besides the walk.
    const std::vector<std::string_view> markers(GETTEXT_MARKERS.begin(), GETTEXT_MARKERS.end());
    const std::vector<std::string> extensions = Config{}.jinja_extensions;
    const double startup_scan = timed(runs, [&] { scan_workspace_catalogs(root, markers, extensions); });
    std::vector<fs::path> catalogs;
    const double walk = timed(runs, [&] { catalogs = list_workspace_catalogs(root); });
    // The server plans with the directories that held catalogs as well.
    CatalogPlaces places;
    places.remember(root, catalogs);
    std::vector<DirectoryWatch> plan;
    const double planning =
        timed(runs, [&] { plan = plan_catalog_watches(root, expected, catalogs, places.directories()); });

    auto events = start_catalog_watcher(server, plan_catalog_watches(root, expected, {}));
    if (!events) {
        std::fprintf(stderr, "the file watcher cannot be created\n");
        return 1;
    }
    FileWatcher& watcher = **server.state->catalog_watcher.get();
    const auto first_start = Clock::now();
    *server.state->catalog_files.write() = watch_for_catalogs(server, root, catalogs);
    const double first_arm = ms_since(first_start);
    const std::size_t watches = watcher.watch_count();
    const double rearm = timed(runs, [&] { watcher.set_watches(plan); });
    const double rescan = timed(runs, [&] { rescan_catalog_files(server, root, {root}, false); });

    // A locale folder moved out of the workspace and back, each followed by
    // its rescan: watches dropped, then made again.
    const fs::path folder = locale_folder_of(catalogs);
    std::vector<double> away_times, back_times;
    std::size_t watches_away = 0;
    if (!folder.empty()) {
        const fs::path elsewhere = root.parent_path() / (root.filename().string() + "-away");
        for (int i = 0; i < runs; ++i) {
            fs::rename(folder, elsewhere);
            auto start = Clock::now();
            rescan_catalog_files(server, root, {folder}, false);
            away_times.push_back(ms_since(start));
            watches_away = watcher.watch_count();
            fs::rename(elsewhere, folder);
            start = Clock::now();
            rescan_catalog_files(server, root, {folder}, false);
            back_times.push_back(ms_since(start));
        }
    }

    fmt::print("workspace {}: {} files, {} directories, {} catalogs\n", given ? root.string() : "generated",
               counts.files, counts.directories, catalogs.size());
    fmt::print("start-up workspace scan (walk and marker reads)  {:8.2f} ms\n", startup_scan);
    fmt::print("rescan walk (catalog paths alone)                {:8.2f} ms\n", walk);
    fmt::print("watch plan                                       {:8.2f} ms\n", planning);
    fmt::print("first arm of the watches                         {:8.2f} ms\n", first_arm);
    fmt::print("re-arm, nothing changed                          {:8.2f} ms\n", rearm);
    fmt::print("whole rescan, nothing changed                    {:8.2f} ms\n", rescan);
    if (!folder.empty()) {
        fmt::print("whole rescan, the locale folder moved away       {:8.2f} ms  ({})\n", median(away_times),
                   fs::relative(folder, root).string());
        fmt::print("whole rescan, and moved back                     {:8.2f} ms\n", median(back_times));
    }
    fmt::print("watches: {} ({} while the locale folder is away), of {} directories in the workspace\n", watches,
               watches_away, counts.directories);
    if (!made.empty()) fs::remove_all(made);
    return 0;
}
