/*
 * Checks two line splitters. split_lines ends a line at LF, CR LF or CR and always yields one more
 * piece than it finds line ends. split_lines_lf ends a line only at LF and drops an empty last
 * piece, so "" gives no lines.
 */
#include "util/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

using Lines = std::vector<std::string_view>;

TEST(Lines, SplitAtAnyLineEnd) {
    const std::pair<std::string, Lines> cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\rc\n", {"a", "b", "c", ""}},
        {"\r\r\n\n", {"", "", "", ""}},
        {"a\fb\xE2\x80\xA8"
         "c",
         {"a\fb\xE2\x80\xA8"
          "c"}},  // only LF, CR LF and CR end a line
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(split_lines(text), want) << text;
        auto starts = line_start_offsets(text);
        ASSERT_EQ(starts.size(), want.size()) << text;
        // For each piece, line_start_offsets must give the offset in the input where that piece's
        // text begins.
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(text.substr(starts[i], want[i].size()), want[i]);
    }
}

TEST(Lines, SplitAtLfOnly) {
    const std::pair<std::string, Lines> cases[] = {
        {"", {}}, {"a", {"a"}}, {"a\n", {"a"}}, {"a\r\nb\r", {"a", "b\r"}}, {"a\rb\n\n", {"a\rb", ""}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(split_lines_lf(text), want) << text;
}

}  // namespace
}  // namespace vorlane
