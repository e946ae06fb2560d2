#include "util/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

TEST(RunProcess, SearchPathWorkingDirectoryAndStreams) {
    TempDir dir;
    ProcessSpec spec;
    spec.program = "sh";  // looked up on PATH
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
    EXPECT_EQ(std::get<ProcessStartError>(run_process(missing)).error, ENOENT);

    ProcessSpec nul;
    nul.program = "true";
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
    EXPECT_EQ(std::get<ProcessExit>(outcome).signal, SIGPIPE);
}

}  // namespace
}  // namespace vorlane
