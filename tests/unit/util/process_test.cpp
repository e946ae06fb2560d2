#include "util/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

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

TEST(RunProcess, OnlyTheHandedDescriptorIsInherited) {
    TempDir dir;
    // Two close-on-exec descriptors of ours; the child is handed the first.
    const int handed = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int kept = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(handed, 3);
    ASSERT_GE(kept, 3);
    ProcessSpec spec;
    spec.program = "sh";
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

}  // namespace
}  // namespace vorlane
