// Extracts every gettext call from a generated tree of Python files and runs
// `pybabel extract` over the same tree, then prints both times and their ratio.
//
//   python_extract_bench [--files N] [--functions N] [--threads N] [--dir DIR] [--no-pybabel]
//
// Our side is timed twice: on one thread (like pybabel) and with the files
// spread over N threads (default: the number of usable CPUs).
// Without --dir the tree is generated into a fresh temporary directory (and
// removed afterwards); with --dir an existing tree is used as it is.
#include "concurrency/cpu_count.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "python_corpus.h"
#include "util/file_io.h"
#include "util/fs_walk.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// CPU seconds (user + system) of this process or of its waited-for children.
// On a busy machine these compare more fairly than wall-clock times.
double cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto secs = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return secs(usage.ru_utime) + secs(usage.ru_stime);
}

// Runs a program with the given arguments (no shell), output discarded.
// Returns its exit status, or none when it could not be started.
std::optional<int> run_quietly(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t files = 3000;
    std::size_t functions = 20;
    std::optional<std::filesystem::path> dir;
    std::size_t threads = vorlane::usable_cpu_count();
    bool run_pybabel = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--files" && i + 1 < argc) {
            files = std::stoul(argv[++i]);
        } else if (arg == "--functions" && i + 1 < argc) {
            functions = std::stoul(argv[++i]);
        } else if (arg == "--threads" && i + 1 < argc) {
            threads = std::max<std::size_t>(1, std::stoul(argv[++i]));
        } else if (arg == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (arg == "--no-pybabel") {
            run_pybabel = false;
        } else {
            std::fprintf(stderr, "usage: %s [--files N] [--functions N] [--threads N] [--dir DIR] [--no-pybabel]\n",
                         argv[0]);
            return 2;
        }
    }

    std::filesystem::path root;
    bool generated = false;
    if (dir) {
        root = *dir;
    } else {
        char pattern[] = "/tmp/vorlane-pybench-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            return 1;
        }
        root = pattern;
        generated = true;
        const auto stats = vorlane::bench::PythonCorpusWriter().write(root, files, functions);
        std::printf("generated %zu files, %.1f MB, %zu keyword calls in %s\n", stats.files,
                    static_cast<double>(stats.bytes) / 1e6, stats.calls, root.c_str());
    }

    // Our side: walk, read and extract every .py file.
    const vorlane::KeywordMap keywords = vorlane::build_keyword_map({});
    std::vector<std::filesystem::path> paths;
    std::size_t bytes = 0;
    std::size_t records = 0;
    const double ours_cpu_start = cpu_seconds(RUSAGE_SELF);
    const auto ours_start = Clock::now();
    vorlane::walk_files(
        root, [](const std::filesystem::path&) { return true; },
        [&](const std::filesystem::path& path) {
            if (path.extension() != ".py") return;
            paths.push_back(path);
            auto text = vorlane::read_file(path);
            if (!text) return;
            bytes += text->size();
            records += vorlane::extract_python(*text, keywords).size();
        });
    const double ours = seconds_since(ours_start);
    const double ours_cpu = cpu_seconds(RUSAGE_SELF) - ours_cpu_start;
    std::printf("vorlane, 1 thread:   %zu files, %.1f MB, %zu records: %.3f s wall, %.3f s CPU (%.1f MB/s)\n",
                paths.size(), static_cast<double>(bytes) / 1e6, records, ours, ours_cpu,
                static_cast<double>(bytes) / 1e6 / ours);

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> parallel_records{0};
    const auto parallel_start = Clock::now();
    {
        std::vector<std::jthread> workers;
        for (std::size_t t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                std::size_t found = 0;
                for (std::size_t i = next++; i < paths.size(); i = next++) {
                    if (auto text = vorlane::read_file(paths[i]))
                        found += vorlane::extract_python(*text, keywords).size();
                }
                parallel_records += found;
            });
        }
    }
    const double parallel = seconds_since(parallel_start);
    std::printf("vorlane, %zu threads: %zu records: %.3f s\n", threads, parallel_records.load(), parallel);

    int exit_code = 0;
    if (run_pybabel) {
        const std::filesystem::path output = root / "bench-messages.pot";
        const double children_cpu_start = cpu_seconds(RUSAGE_CHILDREN);
        const auto start = Clock::now();
        const auto status = run_quietly({"pybabel", "extract", "-o", output.string(), root.string()});
        const double theirs = seconds_since(start);
        const double theirs_cpu = cpu_seconds(RUSAGE_CHILDREN) - children_cpu_start;
        if (!status || *status != 0) {
            std::fprintf(stderr, "pybabel extract failed or was not found\n");
            exit_code = 1;
        } else {
            std::printf("pybabel extract:     %.3f s wall, %.3f s CPU\n", theirs, theirs_cpu);
            std::printf("ratio vorlane/pybabel, 1 thread:   %.4f wall, %.4f CPU\n", ours / theirs,
                        ours_cpu / theirs_cpu);
            std::printf("ratio vorlane/pybabel, %zu threads: %.4f wall\n", threads, parallel / theirs);
        }
        std::filesystem::remove(output);
    }
    if (generated) std::filesystem::remove_all(root);
    return exit_code;
}
