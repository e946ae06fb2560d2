// Load + index benchmark: discovers every catalog below a locale directory,
// loads them all and builds the CatalogIndex, and times that against
// `msgfmt -c -o /dev/null` run once per catalog file over the same files (as a
// CI job would run it). Prints both times (median of the runs) and the ratio.
//
//   catalog_load_bench LOCALE_DIR [--runs N] [--msgfmt PROGRAM]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/catalog_index.h"
#include "catalog/discovery.h"
#include "catalog/loader.h"

// Declared so that posix_spawnp can hand this process's environment, unchanged, to each msgfmt
// child.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Takes a copy and sorts it, so the caller's vector keeps its order; with an even count it picks
// the upper middle value (four runs give the third smallest); runs is at least 1, so it never sees
// an empty vector.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs PROGRAM -c -o /dev/null FILE; false when it cannot be started or fails.
bool run_msgfmt(const std::string& program, const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdin, stdout and stderr all go to /dev/null, so msgfmt's output never mixes
    // with the benchmark's report.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {program, "-c", "-o", "/dev/null", file};
    std::vector<char*> argv;
    // posix_spawnp wants non-const char pointers; they point into args, which must outlive the
    // spawn call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH when the program name has no slash; a nonzero rc means no child
    // started, so there is nothing to wait for.
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    // Retries until waitpid succeeds, so status holds the child's final state before it is read.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // A child killed by a signal counts as a failure, the same as a nonzero exit.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LOCALE_DIR [--runs N] [--msgfmt PROGRAM]\n", argv[0]);
        return 2;
    }
    std::filesystem::path root = argv[1];
    int runs = 5;
    std::string msgfmt = "msgfmt";
    // Flags are read in pairs: a last flag with no value and any unknown flag are ignored without
    // a message.
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        // atoi gives 0 for non-numeric text and max raises it to 1, so every timing vector gets at
        // least one sample.
        if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        if (flag == "--msgfmt") msgfmt = argv[i + 1];
    }

    // Found once, outside the timing, for the size report and the msgfmt file list; each timed run
    // discovers again, so discovery counts toward the measured cost.
    std::vector<std::filesystem::path> files = vorlane::discover_catalogs({root});
    std::uintmax_t bytes = 0;
    for (const auto& f : files) bytes += std::filesystem::file_size(f);
    fmt::print("{} catalog files, {:.1f} MB\n", files.size(), static_cast<double>(bytes) / (1024.0 * 1024.0));
    if (files.empty()) return 1;

    std::vector<double> ours;
    std::vector<double> index_only;
    std::size_t entries = 0;
    for (int r = 0; r < runs; ++r) {
        auto start = Clock::now();
        auto paths = vorlane::discover_catalogs({root});
        auto loaded = vorlane::load_catalogs(paths);
        entries = loaded.size();
        // Taken after loading, so index_only holds the build alone while ours covers discovery,
        // load and build together.
        auto index_start = Clock::now();
        vorlane::CatalogIndex index = vorlane::CatalogIndex::build(std::move(loaded));
        index_only.push_back(seconds_since(index_start));
        ours.push_back(seconds_since(start));
        if (index.locales.empty() && entries > 0) std::fprintf(stderr, "unexpected: no locales\n");
    }

    std::vector<double> theirs;
    std::size_t failures = 0;
    for (int r = 0; r < runs; ++r) {
        auto start = Clock::now();
        for (const auto& f : files) {
            // Failures are summed over every run, so one bad file over five runs counts 5.
            if (!run_msgfmt(msgfmt, f.string())) ++failures;
        }
        theirs.push_back(seconds_since(start));
    }
    if (failures > 0) fmt::print("warning: {} msgfmt runs failed or could not start\n", failures);

    double a = median(ours);
    double b = median(theirs);
    fmt::print("load + index: {:.3f} s ({} entries; the index alone {:.3f} s)\n", a, entries, median(index_only));
    fmt::print("msgfmt -c   : {:.3f} s ({} runs of one file each)\n", b, files.size());
    // A ratio below 1 means load plus index beat the msgfmt runs.
    fmt::print("ratio (load + index / msgfmt): {:.3f}\n", a / b);
    return 0;
}
