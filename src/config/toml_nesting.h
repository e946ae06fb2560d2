#pragma once
// How deep the tree of a TOML document nests, measured on its text before
// the TOML reader sees it. The reader builds, walks and frees its tree by
// recursion, one set of stack frames per level: a key of 50,000 dotted
// components overflows even the main thread's stack, and a worker thread may
// have a quarter of it. A document nested beyond a bound is therefore
// refused unread, like any other that cannot be parsed.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace vorlane {

// Far above the nesting of any real configuration file (a handful of
// levels), far below what the reader's recursion needs to overflow a 2 MiB
// thread stack (several thousand).
inline constexpr std::size_t kMaxTomlDepth = 1000;

struct TomlNesting {
    // The root table is at depth 0, `a = 1` puts its value at 1, `[a.b]`
    // opens a table at 2, `a.b = [[1]]` puts the 1 at 4. A table of an array
    // of tables is one level below its array. The count never falls short of
    // the tree the reader builds; it may exceed it where a header could pass
    // through arrays of tables declared earlier.
    std::size_t depth = 0;
    std::uint32_t line = 0;  // 1-based line where `depth` is first reached; 0 for an empty document
};

// The deepest level the text reaches, read up to its end or up to the first
// point where it stops being TOML (the reader stops there as well, having
// built no more than what came before). With `limit`, the reading ends at
// the first level deeper than it, and that level and its line are answered.
// Strings and comments hold no levels. Linear in the text; uses no recursion.
TomlNesting toml_nesting(std::string_view text, std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace vorlane
