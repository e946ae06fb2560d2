/*
 * Checks parallel_for, which calls a function once for each index below a count and rethrows an
 * exception raised by any call, and parallel_map, which gathers the return values into a vector in
 * index order.
 */
#include "util/parallel_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlane {
namespace {

TEST(ParallelFor, RunsEachIndexOnceAndRethrows) {
    std::vector<int> hits(1000, 0);
    // Each index writes only its own element, so no lock is needed. Exactly 1000 ones shows that
    // no index ran twice or was skipped.
    parallel_for(hits.size(), [&](std::size_t i) { hits[i] += 1; });
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 1000);
    EXPECT_THROW(parallel_for(100,
                              [](std::size_t i) {
                                  if (i == 57) throw std::runtime_error("boom");
                              }),
                 std::runtime_error);
    // With a count of zero the function must never be called.
    parallel_for(0, [](std::size_t) { FAIL(); });
}

TEST(ParallelFor, MapKeepsIndexOrder) {
    const std::vector<std::string> results =
        parallel_map(500, [](std::size_t i) { return std::string(i % 7, 'x') + std::to_string(i); });
    ASSERT_EQ(results.size(), 500u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], std::string(i % 7, 'x') + std::to_string(i));
    }
    EXPECT_TRUE(parallel_map(0, [](std::size_t) { return 1; }).empty());
}

}  // namespace
}  // namespace vorlane
