/*
 * Tests run_process, which starts the program a ProcessSpec describes and returns either a
 * ProcessExit with status, signal, stop flag and captured output, or a ProcessStartError with an
 * errno. Cases cover lookup on PATH, the working directory, arguments passed byte for byte, and
 * which descriptors and signal dispositions the child gets. They also check that the child leads
 * its own process group and that a stop ends that group with SIGTERM, then SIGKILL after
 * stop_grace.
 */
#include "util/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support/eventually.h"
#include "test_support/processes.h"
#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

TEST(RunProcess, SearchPathWorkingDirectoryAndStreams) {
    TempDir dir;
    ProcessSpec spec;
    spec.program = "sh";  // looked up on PATH
    // With sh -c the word after the script is $0 and the rest are $1 onward; "$HOME" and "*" come
    // back unexpanded, so the arguments reach sh without another shell in between.
    spec.arguments = {"-c", "pwd; printf '%s|' \"$@\" >&2; exit 4", "sh", "a b", "$HOME", "*"};
    spec.working_directory = dir.path();
    spec.keep_stdout = true;
    ProcessOutcome outcome = run_process(spec);
    ASSERT_TRUE(std::holds_alternative<ProcessExit>(outcome));
    const ProcessExit& exit = std::get<ProcessExit>(outcome);
    EXPECT_EQ(exit.exit_status, 4);
    EXPECT_EQ(exit.signal, std::nullopt);
    EXPECT_EQ(exit.stdout_bytes, dir.path().string() + "\n");
    EXPECT_EQ(exit.stderr_bytes, "a b|$HOME|*|");
}

TEST(RunProcess, StartErrorsCarryTheirErrno) {
    ProcessSpec missing;
    missing.program = "vorlane-no-such-program-anywhere";
    ASSERT_TRUE(std::holds_alternative<ProcessStartError>(run_process(missing)));
    // run_process runs a second time here only to read the errno.
    EXPECT_EQ(std::get<ProcessStartError>(run_process(missing)).error, ENOENT);

    ProcessSpec nul;
    nul.program = "true";
    // The embedded NUL cannot be carried by a C argument string, so the start fails with EINVAL
    // rather than passing a shortened argument.
    nul.arguments = {std::string("a\0b", 3)};
    ProcessOutcome outcome = run_process(nul);
    ASSERT_TRUE(std::holds_alternative<ProcessStartError>(outcome));
    EXPECT_EQ(std::get<ProcessStartError>(outcome).error, EINVAL);
}

TEST(RunProcess, ChildGetsDefaultSignalDispositions) {
    // The server ignores SIGPIPE; the child must not inherit that, or a tool
    // writing into a closed pipe would see errors instead of ending.
    ProcessSpec spec;
    spec.program = "sh";
    spec.arguments = {"-c", "kill -PIPE $$; exit 0"};
    std::signal(SIGPIPE, SIG_IGN);
    ProcessOutcome outcome = run_process(spec);
    std::signal(SIGPIPE, SIG_DFL);
    ASSERT_TRUE(std::holds_alternative<ProcessExit>(outcome));
    // The shell signals itself; under an inherited SIG_IGN it would reach exit 0, so ending by
    // SIGPIPE shows the default was restored.
    EXPECT_EQ(std::get<ProcessExit>(outcome).signal, SIGPIPE);
}

TEST(RunProcess, OnlyTheHandedDescriptorIsInherited) {
    TempDir dir;
    // Two close-on-exec descriptors of ours; the child is handed the first.
    const int handed = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int kept = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(handed, 3);
    ASSERT_GE(kept, 3);
    ProcessSpec spec;
    spec.program = "sh";
    // For each descriptor number the child checks /proc/<pid>/fd and prints open or closed, so
    // "open\nclosed\n" means only the handed one crossed the exec.
    spec.arguments = {"-c",
                      "for fd in \"$@\"; do if [ -e /proc/$$/fd/$fd ]; then echo open; else echo closed; fi; done",
                      "sh", std::to_string(handed), std::to_string(kept)};
    spec.keep_stdout = true;
    spec.inherited_descriptor = handed;
    ProcessOutcome outcome = run_process(spec);
    ASSERT_TRUE(std::holds_alternative<ProcessExit>(outcome));
    EXPECT_EQ(std::get<ProcessExit>(outcome).stdout_bytes, "open\nclosed\n");
    // Ours stays close-on-exec, for the children other threads start.
    EXPECT_EQ(::fcntl(handed, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    // Standard input, output and error are the child's own: not to be handed.
    spec.inherited_descriptor = 2;
    outcome = run_process(spec);
    ASSERT_TRUE(std::holds_alternative<ProcessStartError>(outcome));
    EXPECT_EQ(std::get<ProcessStartError>(outcome).error, EBADF);
    ::close(handed);
    ::close(kept);
}

TEST(RunProcess, ArgumentsAndPathsAreHandedOverAsTheirBytes) {
    TempDir dir;
    const std::filesystem::path odd = dir.mkdir("caf\xff\n\x1b");
    ProcessSpec spec;
    spec.program = "sh";
    spec.arguments = {"-c", "pwd; printf '%s|' \"$@\"", "sh", "\xff\xfe", "\xc3(", "a\nb"};
    spec.working_directory = odd;
    spec.keep_stdout = true;
    ProcessOutcome outcome = run_process(spec);
    ASSERT_TRUE(std::holds_alternative<ProcessExit>(outcome));
    // native() gives the directory's raw bytes, so any re-encoding of the path or the arguments
    // would make the output differ.
    EXPECT_EQ(std::get<ProcessExit>(outcome).stdout_bytes, odd.native() + "\n\xff\xfe|\xc3(|a\nb|");
}

// Reads whitespace-separated pids until the first non-number or the end; a missing file gives an
// empty list.
std::vector<pid_t> pids_in(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<pid_t> pids;
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
}

TEST(RunProcess, AStopEndsTheChildAndWhatItStarted) {
    struct Case {
        const char* name;
        std::string script;  // writes its pid and its child's to $1, then makes $2
        int ended_by;  // the child's end: SIGKILL once the grace is over
    };
    // Each script writes its pid and its background child's to $1, then creates $2 so the asker
    // knows both exist before it stops them. In the second case both ignore SIGTERM, so the stop
    // falls back to SIGKILL after the 300 ms grace.
    const std::vector<Case> cases = {
        {"a child waiting for its own child", "sleep 60 & echo $$ $! > \"$1\"; : > \"$2\"; wait", SIGTERM},
        {"a child and grandchild that ignore SIGTERM",
         "trap '' TERM; sleep 60 & echo $$ $! > \"$1\"; : > \"$2\"; while :; do wait; done", SIGKILL},
        // Nothing holds the output once the child has ended: the rest of the
        // group is ended at once.
        {"a grandchild that ignores SIGTERM and outlives the child, its output elsewhere",
         "sh -c 'trap \"\" TERM; : > \"$1\"; sleep 60' sh \"$2.inner\" > /dev/null 2>&1 & echo $$ $! > \"$1\"; "
         "while [ ! -e \"$2.inner\" ]; do sleep 0.01; done; : > \"$2\"; wait",
         SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::filesystem::path pids = dir.path() / "pids";
        const std::filesystem::path started = dir.path() / "started";
        StopRequest stop;
        ProcessSpec spec;
        spec.program = "sh";
        spec.arguments = {"-c", c.script, "sh", pids.string(), started.string()};
        spec.stop = &stop;
        spec.stop_grace = std::chrono::milliseconds(300);
        std::thread asker([&] {
            while (!std::filesystem::exists(started)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            stop.request();
        });
        ProcessOutcome outcome = run_process(spec);
        asker.join();
        ASSERT_TRUE(std::holds_alternative<ProcessExit>(outcome));
        const ProcessExit& exit = std::get<ProcessExit>(outcome);
        EXPECT_TRUE(exit.stopped);
        EXPECT_EQ(exit.signal, c.ended_by);
        const std::vector<pid_t> started_pids = pids_in(pids);
        ASSERT_EQ(started_pids.size(), 2u);
        // Every recorded pid, the grandchild's included, must cease to be alive, so a stop reaches
        // beyond the direct child.
        for (pid_t pid : started_pids) EXPECT_TRUE(eventually([&] { return !alive(pid); })) << pid;
    }
}

TEST(RunProcess, TheChildLeadsAGroupOfItsOwnAndAnEarlyStopStartsNothing) {
    ProcessSpec spec;
    spec.program = "sh";
    // ps prints the shell's process group and echo prints its pid; equal values mean the child
    // leads a group, and that group is not the test's.
    spec.arguments = {"-c", "ps -o pgid= -p $$; echo $$"};
    spec.keep_stdout = true;
    ProcessOutcome outcome = run_process(spec);
    ASSERT_TRUE(std::holds_alternative<ProcessExit>(outcome));
    std::istringstream ids(std::get<ProcessExit>(outcome).stdout_bytes);
    pid_t group = 0;
    pid_t pid = 0;
    ids >> group >> pid;
    EXPECT_EQ(group, pid);
    EXPECT_NE(group, ::getpgrp());
    EXPECT_FALSE(std::get<ProcessExit>(outcome).stopped);

    TempDir dir;
    StopRequest stop;
    // A stop requested before the call gives ECANCELED, and the missing file shows the script
    // never ran.
    stop.request();
    spec.arguments = {"-c", "touch \"$1\"", "sh", (dir.path() / "ran").string()};
    spec.stop = &stop;
    outcome = run_process(spec);
    ASSERT_TRUE(std::holds_alternative<ProcessStartError>(outcome));
    EXPECT_EQ(std::get<ProcessStartError>(outcome).error, ECANCELED);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ran"));
}

}  // namespace
}  // namespace vorlane
