// Configuration text through the three readers: vorlane.toml, pyproject.toml
// and the babel.cfg section. Any bytes give a value or a failure, never a
// crash, a hang or an exception; the babel.cfg reader, which is handed only
// valid UTF-8, gets the text made valid first.
//
// The readers run on a thread with a small stack, as the server's loads run
// on worker threads whose stack may be far smaller than the main thread's:
// a recursion that nesting in the text can drive then overflows on inputs
// short enough for the fuzzer to find. Whatever the TOML reader accepts must
// nest no deeper than the depth measured on its text beforehand, which is
// what keeps a deeper document from reaching the reader at all.
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "config/babel_cfg.h"
#include "config/toml_nesting.h"
#include "config/toml_sources.h"
#include "fuzz_support.h"
#include "util/utf8.h"

namespace {

// A quarter of the smallest stack glibc gives a thread by default (2 MiB),
// still well above what the deepest document the readers accept needs.
constexpr std::size_t kReaderStackBytes = 512 * 1024;

// The depth of the reader's tree, walked without recursion.
std::size_t tree_depth(const toml::table& root) {
    std::size_t deepest = 0;
    std::vector<std::pair<const toml::node*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (const toml::table* table = node->as_table()) {
            for (const auto& [key, child] : *table) pending.emplace_back(&child, depth + 1);
        } else if (const toml::array* array = node->as_array()) {
            for (const toml::node& child : *array) pending.emplace_back(&child, depth + 1);
        }
    }
    return deepest;
}

void read_all(std::string_view text) {
    using namespace vorlane;
    auto config = parse_config_file(text);
    if (!config) vorlane::fuzz::require(!config.error().empty(), "a refused vorlane.toml says why");
    auto pyproject = parse_pyproject_file(text);
    if (!pyproject) vorlane::fuzz::require(!pyproject.error().empty(), "a refused pyproject.toml says why");
    (void)parse_babel_cfg(to_valid_utf8(text));

    const TomlNesting nesting = toml_nesting(text, kMaxTomlDepth);
    if (nesting.depth <= kMaxTomlDepth) {
        try {
            const toml::table document = toml::parse(text);
            vorlane::fuzz::require(tree_depth(document) <= nesting.depth,
                                   "the depth measured on the text covers the tree read from it");
        } catch (const toml::parse_error&) {
        }
    }
}

void* read_all_on_thread(void* text) {
    read_all(*static_cast<std::string_view*>(text));
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = vorlane::fuzz::as_text(data, size);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kReaderStackBytes);
    pthread_t thread;
    vorlane::fuzz::require(pthread_create(&thread, &attributes, read_all_on_thread, &text) == 0,
                           "a reader thread starts");
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return 0;
}
