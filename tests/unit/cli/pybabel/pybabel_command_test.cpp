/*
 * Checks the warning run_pybabel_command writes when it cannot lock a project's locales directory.
 * The project sits in a directory whose name holds an escape sequence and a newline, vorlane.toml
 * points pybabel_path at a stub script that exits 0, and the locales directory is made unreadable.
 * The command must still succeed and write exactly one warning line, with the control characters
 * in the path shown as escapes.
 */
#include "cli/pybabel/pybabel_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "test_support/temp_dir.h"
#include "test_support/unprivileged.h"

namespace vorlane {
namespace {

// What the command wrote to its error stream.
std::string written(std::FILE* file) {
    // Rewinds first, because the command left the position at the end of what it wrote, then reads
    // until fread returns zero.
    std::string text;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    return text;
}

TEST(PybabelCommand, TheLockWarningShowsThePathWithoutItsControlCharacters) {
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // A project whose directory's name would recolour the terminal.
    const std::filesystem::path root = dir.mkdir("app\x1b[31m\nX");
    dir.write("app\x1b[31m\nX/setup.py", "");
    const std::filesystem::path locales = dir.mkdir("app\x1b[31m\nX/locales");
    // The stub succeeds without doing anything, so exit code 0 shows that the missing lock did not
    // stop the run.
    const std::filesystem::path fake = dir.write("bin/pybabel", "#!/bin/sh\nexit 0\n");
    ::chmod(fake.c_str(), 0755);
    dir.write("app\x1b[31m\nX/vorlane.toml", "pybabel_path = \"" + fake.string() + "\"\n");
    ::chmod(locales.c_str(), 0333);  // cannot be opened for reading: no lock
    // The body returns whether both checks held; on a mismatch it prints the code and text to
    // stderr, since only the boolean comes back.
    EXPECT_TRUE(run_unprivileged([&] {
        std::FILE* err = std::tmpfile();
        const int code = run_pybabel_command(PybabelCommand::Compile, root, std::nullopt, err);
        const std::string text = written(err);
        const std::string expected = "warning: cannot lock " + (dir.path() / "app\\u001B[31m\\nX/locales").string() +
                                     " (Permission denied); running pybabel without the lock\n";
        if (code != 0 || text != expected) std::fprintf(stderr, "code %d, wrote: %s\n", code, text.c_str());
        return code == 0 && text == expected;
    }));
}

}  // namespace
}  // namespace vorlane
