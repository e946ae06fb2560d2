#include "concurrency/cpu_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "concurrency/parallel_for.h"
#include "concurrency/task_executor.h"
#include "concurrency/work_pool.h"

namespace vorlane {
namespace {

// The CPUs the calling thread may run on, in ascending order.
std::vector<int> allowed_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
    return cpus;
}

// Runs `body` on a new thread whose affinity mask holds only `cpus` (as
// `taskset -c` would set it), and waits for it.
template <typename Body>
void on_thread_restricted_to(const std::vector<int>& cpus, Body body) {
    std::thread thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : cpus) CPU_SET(cpu, &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof(set), &set), 0);
        body();
    });
    thread.join();
}

TEST(UsableCpuCount, FollowsTheAffinityMask) {
    const std::vector<int> cpus = allowed_cpus();
    ASSERT_FALSE(cpus.empty());
    EXPECT_EQ(usable_cpu_count(), cpus.size());

    std::size_t restricted = 0;
    on_thread_restricted_to({cpus.front()}, [&] { restricted = usable_cpu_count(); });
    EXPECT_EQ(restricted, 1u);
    if (cpus.size() >= 2) {
        on_thread_restricted_to({cpus[0], cpus[1]}, [&] { restricted = usable_cpu_count(); });
        EXPECT_EQ(restricted, 2u);
    }
}

// Restricted to one CPU, every pool sized by cores runs its work on the one
// thread that asked: none starts threads that could only take turns.
TEST(UsableCpuCount, PoolsOnOneCpuStartNoExtraThreads) {
    const std::vector<int> cpus = allowed_cpus();
    ASSERT_FALSE(cpus.empty());
    on_thread_restricted_to({cpus.front()}, [] {
        EXPECT_EQ(TaskExecutor().thread_limit(WorkKind::Cpu), 1u);

        std::mutex mutex;
        std::set<std::thread::id> threads;
        const auto record = [&](std::size_t) {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        };
        parallel_for(64, record);
        WorkPool pool;
        pool.for_each(64, record);
        EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    });
}

}  // namespace
}  // namespace vorlane
