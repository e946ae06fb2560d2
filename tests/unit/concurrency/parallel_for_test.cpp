#include "concurrency/parallel_for.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlane {
namespace {

TEST(ParallelFor, RunsEachIndexOnceAndRethrows) {
    std::vector<int> hits(1000, 0);
    parallel_for(hits.size(), [&](std::size_t i) { hits[i] += 1; });
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 1000);
    EXPECT_THROW(parallel_for(100,
                              [](std::size_t i) {
                                  if (i == 57) throw std::runtime_error("boom");
                              }),
                 std::runtime_error);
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

// The address space of the child process is capped so that the system
// refuses a thread or two in the middle of starting the workers.
void run_with_few_threads_to_spare() {
    pthread_attr_t attr;
    std::size_t stack = 8u << 20;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
    }
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    if (pages == 0) std::exit(0);
    const rlim_t cap = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + stack + stack / 2;
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(0);
    std::vector<int> hits(200, 0);
    parallel_for(hits.size(), [&](std::size_t i) { hits[i] += 1; });
    std::exit(std::count(hits.begin(), hits.end(), 1) == 200 ? 0 : 1);
}

// A refused thread must not end the program: the threads that did start,
// and the caller's own, do all the work.
TEST(ParallelForDeathTest, RefusedThreadIsNotFatal) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers need address space of their own";
#endif
    EXPECT_EXIT(run_with_few_threads_to_spare(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorlane
