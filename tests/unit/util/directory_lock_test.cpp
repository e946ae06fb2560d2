#include "util/directory_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "test_support/eventually.h"
#include "test_support/temp_dir.h"
#include "test_support/unprivileged.h"
#include "util/process.h"

namespace vorlane {
namespace {

// True when the lock on `directory` is free right now.
bool free_now(const std::filesystem::path& directory) {
    auto lock = lock_directory(directory, [] { return true; });
    return lock.has_value();
}

TEST(DirectoryLock, OneHolderAtATimeAndAWaiterMayGiveUp) {
    TempDir dir;
    auto first = lock_directory(dir.path());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->held());

    // A waiter that may give up is asked while it waits, and then gives up.
    std::atomic<int> asked{0};
    auto second = lock_directory(dir.path(), [&] { return ++asked >= 3; });
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().abandoned);
    EXPECT_EQ(asked.load(), 3);

    // One that waits without a way out takes the lock once it is let go.
    std::atomic<bool> taken{false};
    auto waiter = std::async(std::launch::async, [&] {
        auto lock = lock_directory(dir.path());
        taken = lock.has_value();
        return lock;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken.load());
    { DirectoryLock let_go = std::move(first).value(); }
    auto third = waiter.get();
    ASSERT_TRUE(third);
    EXPECT_TRUE(taken.load());
    EXPECT_FALSE(free_now(dir.path()));

    // Moving the lock keeps it; destroying it lets go.
    DirectoryLock moved = std::move(third).value();
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(free_now(dir.path()));
    moved = DirectoryLock();
    EXPECT_TRUE(free_now(dir.path()));
}

TEST(DirectoryLock, AChildKeepsTheLockOnlyWhenHandedTheDescriptor) {
    for (const bool handed : {false, true}) {
        SCOPED_TRACE(handed ? "handed" : "not handed");
        TempDir dir;
        const std::filesystem::path locked = dir.mkdir("locked");
        const std::filesystem::path started = dir.path() / "started";
        const std::filesystem::path go = dir.path() / "go";
        auto lock = lock_directory(locked);
        ASSERT_TRUE(lock);
        ProcessSpec spec;
        spec.program = "sh";
        // It ends once told to (or after ten seconds), through a child of its
        // own, which gets the descriptor too.
        spec.arguments = {"-c",
                          "touch \"$1\"; sh -c 'i=0; while [ ! -e \"$1\" ] && [ $i -lt 1000 ]; do sleep 0.01; "
                          "i=$((i+1)); done' sh \"$2\"",
                          "sh", started.string(), go.string()};
        if (handed) spec.inherited_descriptor = lock->descriptor();
        auto child = std::async(std::launch::async, [&] { return run_process(spec); });
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(started); }));
        { DirectoryLock let_go = std::move(lock).value(); }
        // The holder has let go; the child still runs.
        EXPECT_EQ(free_now(locked), !handed);
        std::ofstream{go};
        child.wait();
        EXPECT_TRUE(free_now(locked));
    }
}

TEST(DirectoryLock, ErrorsThatWaitingWouldNotMend) {
    TempDir dir;
    const std::filesystem::path file = dir.write("file", "x");
    struct Case {
        const char* name;
        std::filesystem::path path;
        int error;
    };
    for (const Case& c : {Case{"missing", dir.path() / "missing", ENOENT}, Case{"a file", file, ENOTDIR}}) {
        SCOPED_TRACE(c.name);
        auto lock = lock_directory(c.path, [] { return false; });
        ASSERT_FALSE(lock);
        EXPECT_EQ(lock.error().error, c.error);
        EXPECT_FALSE(lock.error().abandoned);
        EXPECT_FALSE(lock.error().message.empty());
    }

    // A directory that cannot be opened for reading (write and search only).
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::filesystem::path closed = dir.mkdir("closed");
    ::chmod(closed.c_str(), 0333);
    EXPECT_TRUE(run_unprivileged([&] {
        auto lock = lock_directory(closed);
        return !lock && lock.error().error == EACCES && !lock.error().abandoned;
    }));
}

}  // namespace
}  // namespace vorlane
