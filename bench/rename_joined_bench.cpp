// Renames a message whose call sites stand in one f-string joined by
// backslashes over many lines, and the same at a tenth of the size: a rename
// that asks where each call site's joined line starts by walking back over
// it grows with the square of the lines, one that finds the line starts once
// grows with the lines. Prints both times and how many times longer the
// larger rename takes (about 10 for linear work, 100 for quadratic).
//
//   rename_joined_bench [--lines N] [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_index.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "features/rename/rename_msgid.h"

namespace {

using Clock = std::chrono::steady_clock;

// x = f"{_('Hello')} \
// {_('Hello')} \
// ...
// end"
std::string joined_source(std::size_t lines) {
    std::string text = "x = f\"{_('Hello')} \\\n";
    for (std::size_t i = 1; i < lines; ++i) text += "{_('Hello')} \\\n";
    text += "end\"\n";
    return text;
}

// The median time of `runs` renames, in seconds; the call sites it edited.
std::pair<double, std::size_t> time_rename(std::size_t lines, int runs) {
    using namespace vorlane;
    SourceDocument source;
    source.text = joined_source(lines);
    source.file.uri = "file:///bench/joined.py";
    source.file.calls = extract_python(source.text, build_keyword_map({}));
    const CatalogIndex index;
    const CatalogTexts catalogs;
    const CatalogKey key{"Hello", std::nullopt};
    std::vector<double> times;
    std::size_t edits = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        auto renamed = rename_msgid(key, "Hi", "Hi", index, catalogs, {&source, 1});
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (!renamed) {
            std::fprintf(stderr, "rename refused: %s\n", renamed.error().message.c_str());
            std::exit(1);
        }
        edits = renamed->empty() ? 0 : renamed->front().edits.size();
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], edits};
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t lines = 47000;
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--lines") {
            lines = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (option == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else {
            std::fprintf(stderr, "usage: rename_joined_bench [--lines N] [--runs N]\n");
            return 2;
        }
    }
    const auto [small_time, small_edits] = time_rename(lines / 10, runs);
    const auto [large_time, large_edits] = time_rename(lines, runs);
    std::printf("%zu joined lines: %zu call sites renamed in %.3f s\n", lines / 10, small_edits, small_time);
    std::printf("%zu joined lines: %zu call sites renamed in %.3f s\n", lines, large_edits, large_time);
    std::printf("10 times the lines take %.1f times as long (about 10 when linear, 100 when quadratic)\n",
                large_time / small_time);
    return 0;
}
