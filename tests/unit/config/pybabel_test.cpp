/*
 * Exercises the pybabel wrapper in two ways: how a command and request become an argument list,
 * and how run_pybabel starts the tool as a child in the project root, waits for a directory lock,
 * captures standard error and honours stop and interrupt hooks. Most run tests replace the tool
 * with a shell script from fake_pybabel that records its working directory and arguments.
 * Assertions read that record back, and an absent record shows that nothing started. The tests
 * also pin down the order a run keeps: lock first, then temporary files, then the child, with
 * temporary files removed and MO files given back before the lock is let go. Tables of cases check
 * the pure helpers that read the tool's report, spell paths as Python prints them and strip the
 * program's own babel.cfg section.
 */
#include "config/pybabel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <thread>

#include "test_support/eventually.h"
#include "test_support/file_bytes.h"
#include "test_support/mo_bytes.h"
#include "test_support/processes.h"
#include "test_support/scoped_tmpdir.h"
#include "test_support/temp_dir.h"
#include "test_support/unprivileged.h"
#include "util/directory_lock.h"

namespace vorlane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Splits on '\n' with getline, so a final newline adds no empty entry: "a\nb\n" gives {"a", "b"}
// and "" gives an empty vector. A path holding a line break would be split across entries, which
// is why the byte-exact test compares whole text instead.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A stand-in for pybabel: records its working directory and arguments (one a
// line) in `record`, then runs `body`.
std::filesystem::path fake_pybabel(const TempDir& dir, std::string_view body, std::string name = "fake-pybabel") {
    // Every fake made in the same TempDir shares this one record file, so each run overwrites the
    // last one; tests that check that nothing started remove it first.
    const std::filesystem::path record = dir.path() / "record";
    std::string script = "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + record.string() +
                         "'\n" + std::string(body) + "\n";
    // Written under bin/ with `name`, so a second call with the same name replaces the earlier
    // script at the same path. Without the chmod to 0755 the run would fail to start, as the
    // plain_file case shows.
    std::filesystem::path path = dir.write("bin/" + name, script);
    ::chmod(path.c_str(), 0755);
    return path;
}

// Gives the request one locale directory, root/locales, and leaves domains, locale and keywords
// unset, so arguments come out in the default form, e.g. update -i root/locales/messages.pot -d
// root/locales.
PybabelRequest request_in(const std::filesystem::path& root, std::filesystem::path program) {
    PybabelRequest request;
    request.root = root;
    request.locale_dirs = {root / "locales"};
    request.pybabel_path = std::move(program);
    return request;
}

// Table of commands and settings against the exact argument list. Only the first locale directory
// and the first domain are used, extract never takes -l or -D, and an empty locale still passes
// "-l" with an empty value; only nullopt drops it.
TEST(PybabelArguments, FollowTheCommandAndSettings) {
    // keywords defaults to empty so most rows leave it out; it only ever shows up for extract, as
    // -k pairs placed before the final ".".
    struct Case {
        const char* name;
        PybabelCommand command;
        std::vector<std::filesystem::path> locale_dirs;
        std::optional<std::vector<std::string>> domains;
        std::optional<std::string> locale;
        std::vector<std::string> expected;
        std::vector<std::string> keywords = {};
    };
    const std::vector<Case> cases = {
        {"extract never passes a locale",
         PybabelCommand::Extract,
         {"/p/locales", "/p/other"},
         std::nullopt,
         "de",
         {"extract", "-F", "babel.cfg", "-o", "/p/locales/messages.pot", "."}},
        {"update with a locale",
         PybabelCommand::Update,
         {"/p/locales"},
         std::nullopt,
         "de",
         {"update", "-i", "/p/locales/messages.pot", "-d", "/p/locales", "-l", "de"}},
        {"update names the first configured domain, as the template does",
         PybabelCommand::Update,
         {"/p/locales"},
         std::vector<std::string>{"messages-all", "admin"},
         "de",
         {"update", "-i", "/p/locales/messages-all.pot", "-d", "/p/locales", "-D", "messages-all", "-l", "de"}},
        {"compile names the configured domain",
         PybabelCommand::Compile,
         {"/p/l"},
         std::vector<std::string>{"app"},
         std::nullopt,
         {"compile", "-d", "/p/l", "-D", "app"}},
        {"extract adds each keyword option before its input",
         PybabelCommand::Extract,
         {"/p/l"},
         std::nullopt,
         std::nullopt,
         {"extract", "-F", "babel.cfg", "-o", "/p/l/messages.pot", "-k", "lazy", "-k", "dpgettext:2c,3", "."},
         {"lazy", "dpgettext:2c,3"}},
        {"update has no keyword options",
         PybabelCommand::Update,
         {"/p/l"},
         std::nullopt,
         std::nullopt,
         {"update", "-i", "/p/l/messages.pot", "-d", "/p/l"},
         {"lazy"}},
        {"extract has no domain option: the template's name carries it",
         PybabelCommand::Extract,
         {"/p/l"},
         std::vector<std::string>{"app"},
         std::nullopt,
         {"extract", "-F", "babel.cfg", "-o", "/p/l/app.pot", "."}},
        {"compile with an empty domain list names no domain",
         PybabelCommand::Compile,
         {"/p/l"},
         std::vector<std::string>{},
         "de",
         {"compile", "-d", "/p/l", "-l", "de"}},
        {"update without a locale, empty domain list",
         PybabelCommand::Update,
         {"/p/l"},
         std::vector<std::string>{},
         std::nullopt,
         {"update", "-i", "/p/l/messages.pot", "-d", "/p/l"}},
        {"compile without locale directories",
         PybabelCommand::Compile,
         {},
         std::nullopt,
         std::nullopt,
         {"compile", "-d", "locale"}},
        {"compile with an empty locale",
         PybabelCommand::Compile,
         {"/p/l"},
         std::nullopt,
         "",
         {"compile", "-d", "/p/l", "-l", ""}},
        {"a path that is not UTF-8 is handed over as its bytes",
         PybabelCommand::Update,
         {"/p/\xff\n"},
         std::nullopt,
         std::nullopt,
         {"update", "-i", "/p/\xff\n/messages.pot", "-d", "/p/\xff\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PybabelRequest request;
        request.root = "/p";
        request.locale_dirs = c.locale_dirs;
        request.domains = c.domains;
        request.locale = c.locale;
        request.keywords = c.keywords;
        // pybabel_arguments is a pure function of the command and request; no process starts here,
        // so "/p" need not exist.
        EXPECT_EQ(pybabel_arguments(c.command, request), c.expected);
    }
    // With no pybabel_path set, the program falls back to the bare name "pybabel".
    EXPECT_EQ(pybabel_program(PybabelRequest{}), std::filesystem::path("pybabel"));
}

// The root and the locale carry shell syntax, yet the record shows each verbatim as one argument
// and no "pwned" file appears, so no shell stands between the run and the tool.
TEST(PybabelRun, RunsInTheRootWithTheArgumentsAndCapturesErrors) {
    TempDir dir;
    // A root whose name a shell would take apart.
    const std::filesystem::path root = dir.mkdir("my project; $(touch pwned) 'q\" `x`");
    PybabelRequest request =
        request_in(root, fake_pybabel(dir, "echo out; echo 'boom' >&2; printf 'line2' >&2; exit 2"));
    // Passed as a single argument after -l; a shell would have split it at the semicolon.
    request.locale = "de; rm -rf /";

    auto outcome = run_pybabel(PybabelCommand::Update, request);
    ASSERT_FALSE(outcome);
    // The message is standard error byte for byte, "boom\n" followed by "line2" with no newline
    // added; "out" on standard output is not part of it, and 2 is the tool's exit code.
    EXPECT_EQ(std::get<PybabelFailed>(outcome.error()), (PybabelFailed{"boom\nline2", 2}));
    EXPECT_THAT(lines_of(slurp(dir.path() / "record")),
                ElementsAre(root.string(), "update", "-i", (root / "locales/messages.pot").string(), "-d",
                            (root / "locales").string(), "-l", "de; rm -rf /"));
    // Checked in both the root, which is the child's working directory, and the temp directory,
    // the two places an expansion of $(touch pwned) could land.
    EXPECT_FALSE(std::filesystem::exists(root / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));

    // Exit status alone decides success: text on standard error with exit 0 is still a success.
    request.pybabel_path = fake_pybabel(dir, "echo fine; echo 'warning only' >&2; exit 0");
    EXPECT_TRUE(run_pybabel(PybabelCommand::Compile, request));
}

// Each row is a run that fails before or while the tool runs; -1 as exit code marks a failure that
// has no exit status from the tool.
TEST(PybabelRun, StartFailuresAndEndings) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    struct Case {
        const char* name;
        std::string body;  // empty: no fake program
        std::optional<std::filesystem::path> program;
        std::optional<std::string> locale;
        PybabelError expected;
    };
    // Written without a chmod, so it has a shebang line but no execute bit.
    const std::filesystem::path plain_file = dir.write("not-executable", "#!/bin/sh\nexit 0\n");
    // A kill by signal 9 yields 137, i.e. 128 + 9, and keeps the text written before it; a NUL
    // byte in the locale is refused with its own message before any child exists.
    const std::vector<Case> cases = {
        {"a missing program", "", dir.path() / "nowhere/pybabel", std::nullopt, PybabelNotFound{}},
        {"a file that cannot be executed", "", plain_file, std::nullopt, PybabelFailed{"Permission denied", -1}},
        {"killed by a signal", "echo dying >&2; kill -9 $$", std::nullopt, std::nullopt, PybabelFailed{"dying\n", 137}},
        {"an argument holding a NUL byte", "exit 0", std::nullopt, std::string("de\0x", 4),
         PybabelFailed{"pybabel argument holds a NUL byte", -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass, so after the loop a record could only come from the last row, the
        // NUL argument.
        std::filesystem::remove(dir.path() / "record");
        // Rows with an explicit program use it as is; the rest get a fresh fake script built from
        // their body.
        PybabelRequest request = request_in(root, c.program ? *c.program : fake_pybabel(dir, c.body));
        request.locale = c.locale;
        auto outcome = run_pybabel(PybabelCommand::Compile, request);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), c.expected);
    }
    // The NUL argument started nothing.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "record"));

    // A root that is not a directory is not reported as a missing tool.
    PybabelRequest request = request_in(dir.path() / "missing", fake_pybabel(dir, "exit 0"));
    // The program exists but the working directory does not, so the error names the missing root
    // with its system error text rather than being PybabelNotFound.
    auto outcome = run_pybabel(PybabelCommand::Compile, request);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(std::get<PybabelFailed>(outcome.error()),
              (PybabelFailed{(dir.path() / "missing").string() + ": No such file or directory", -1}));
}

// The child must get an input already at its end, or `cat` would block forever and the run would
// never return; both 2,000,000-byte streams must be read while the child runs, since a child
// writing that much blocks until its reader takes it.
TEST(PybabelRun, ChildWithMuchOutputAndNoInput) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    // 2 MB on each stream, and a read of standard input that must end at once.
    PybabelRequest request = request_in(
        root, fake_pybabel(dir, "cat; head -c 2000000 /dev/zero; head -c 2000000 /dev/zero | tr '\\0' e >&2; exit 3"));
    auto outcome = run_pybabel(PybabelCommand::Compile, request);
    ASSERT_FALSE(outcome);
    const auto& failed = std::get<PybabelFailed>(outcome.error());
    // Standard output's zeros are read and dropped; only the 'e's from standard error, exactly
    // 2,000,000 of them, make up the message.
    EXPECT_EQ(failed.exit_code, 3);
    EXPECT_EQ(failed.message, std::string(2000000, 'e'));
}

// Extract has the tool write to a temporary file beside messages.pot and puts it in place only
// when the tool exits 0; the old template's permissions carry over to the new one.
TEST(PybabelRun, ExtractKeepsTheTemplateUnlessTheToolSucceeds) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    // Given mode 0640 on the next line (owner read/write, group read) so the test can see that
    // mode kept after the replacement.
    const std::filesystem::path pot = dir.write("root/locales/messages.pot", "old template\n");
    ::chmod(pot.c_str(), 0640);
    // Writes to the -o argument ($5), then ends as told.
    auto extract_with = [&](std::string_view status) {
        std::filesystem::path program =
            fake_pybabel(dir, "printf 'new template\\n' > \"$5\"; echo err >&2; exit " + std::string(status));
        return run_pybabel(PybabelCommand::Extract, request_in(root, program));
    };

    // Exit 1: the tool did write "new template", but only to the temporary path, so the old bytes
    // remain.
    ASSERT_FALSE(extract_with("1"));
    EXPECT_EQ(slurp(pot), "old template\n");
    std::vector<std::string> recorded = lines_of(slurp(dir.path() / "record"));
    // Seven lines: working directory, extract, -F, babel.cfg, -o, the output path and "."; index 5
    // is the -o value the tool was handed.
    ASSERT_EQ(recorded.size(), 7u);
    EXPECT_EQ(recorded[3], "babel.cfg");
    // The temporary output sits in the same directory as messages.pot, is not messages.pot itself,
    // and is gone after the failed run.
    EXPECT_EQ(std::filesystem::path(recorded[5]).parent_path(), root / "locales");
    EXPECT_NE(recorded[5], pot.string());
    EXPECT_FALSE(std::filesystem::exists(recorded[5]));

    ASSERT_TRUE(extract_with("0"));
    EXPECT_EQ(slurp(pot), "new template\n");
    // The installed file keeps 0640 even though the script created its content as a new file.
    EXPECT_EQ(std::filesystem::status(pot).permissions(), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write |
                                                              std::filesystem::perms::group_read);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(root / "locales")) {
        left.push_back(entry.path().filename().string());
    }
    // Only messages.pot is left, so no temporary file outlives a successful run either.
    EXPECT_THAT(left, ElementsAre("messages.pot"));
}

// When the project's babel.cfg holds the program's own section, extract hands the tool a copy
// without that section instead of the file itself.
TEST(PybabelRun, ExtractHidesOurOwnSectionOfBabelCfg) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    // Trace: the removed bytes run from the own section's header through its setting line and the
    // blank line after it, up to the next header, so both other sections keep all their lines.
    dir.write("root/babel.cfg", "[python: **.py]\n\n[vorlane]\nlocale_dirs = locales\n\n[jinja2: **.html]\nx = 1\n");
    // Copies the mapping file it is given (-F, $3) so the test can read it.
    std::filesystem::path program = fake_pybabel(dir, "cat \"$3\" > '" + (dir.path() / "mapping").string() + "'");
    ASSERT_TRUE(run_pybabel(PybabelCommand::Extract, request_in(root, program)));
    EXPECT_EQ(slurp(dir.path() / "mapping"), "[python: **.py]\n\n[jinja2: **.html]\nx = 1\n");
    const std::string handed = lines_of(slurp(dir.path() / "record"))[3];
    EXPECT_NE(handed, "babel.cfg");
    EXPECT_FALSE(std::filesystem::exists(handed));
}

// Extract checks babel.cfg before starting the tool and refuses anything that is not a regular
// file, following a symlink to what it names.
TEST(PybabelRun, ExtractRefusesABabelCfgThatIsNotARegularFile) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    const PybabelRequest request = request_in(root, fake_pybabel(dir, "exit 0"));
    const std::filesystem::path cfg = root / "babel.cfg";
    // The same refusal for both kinds, with no exit code since nothing ran.
    const PybabelFailed refused{"babel.cfg: not a regular file", -1};

    // A device that reads without end, and a pipe without a writer: refused
    // before the tool starts (it would read them itself otherwise).
    std::filesystem::create_symlink("/dev/zero", cfg);
    auto outcome = run_pybabel(PybabelCommand::Extract, request);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(std::get<PybabelFailed>(outcome.error()), refused);
    std::filesystem::remove(cfg);
    // A FIFO with no writer: a reader opening it would wait for a writer that never comes, so it
    // too is refused by its type.
    ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0);
    outcome = run_pybabel(PybabelCommand::Extract, request);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(std::get<PybabelFailed>(outcome.error()), refused);
    // No record: neither refused run started the tool.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "record"));

    // Update and compile do not read it; a missing one is the tool's to report.
    EXPECT_TRUE(run_pybabel(PybabelCommand::Update, request));
    // With no babel.cfg at all, extract does not refuse; it passes the name "babel.cfg" unchanged
    // and leaves the error to the tool.
    std::filesystem::remove(cfg);
    EXPECT_TRUE(run_pybabel(PybabelCommand::Extract, request));
    EXPECT_EQ(lines_of(slurp(dir.path() / "record"))[3], "babel.cfg");
}

// A fake body that writes "held" or "free" to `out` for each directory: whether
// another open of it could take the lock while the tool runs.
std::string probe_locks(const std::vector<std::filesystem::path>& directories, const std::filesystem::path& out) {
    std::string body;
    for (const auto& directory : directories) {
        body += "if flock -n -E 9 '" + directory.string() + "' true; then echo free; else echo held; fi >> '" +
                out.string() + "'\n";
    }
    return body;
}

// For every command the locale directory is held during the run and the root is free, so only one
// lock is taken, on the first locale directory.
TEST(PybabelRun, TheChildRunsUnderTheLockOfTheLocaleDirectoryOrElseTheRoot) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    const std::filesystem::path locales = dir.mkdir("root/locales");
    const std::filesystem::path out = dir.path() / "probe";
    for (PybabelCommand command : {PybabelCommand::Extract, PybabelCommand::Update, PybabelCommand::Compile}) {
        std::filesystem::remove(out);
        ASSERT_TRUE(run_pybabel(command, request_in(root, fake_pybabel(dir, probe_locks({locales, root}, out)))));
        EXPECT_EQ(slurp(out), "held\nfree\n");
    }
    // A hook that answers true gives up at once, so this succeeds only if the lock is free now,
    // i.e. the run let go of it on return.
    EXPECT_TRUE(lock_directory(locales, [] { return true; }));  // let go after the run

    // No locale directory yet: the root stands in for it.
    std::filesystem::remove(locales);
    std::filesystem::remove(out);
    ASSERT_TRUE(run_pybabel(PybabelCommand::Update, request_in(root, fake_pybabel(dir, probe_locks({root}, out)))));
    EXPECT_EQ(slurp(out), "held\n");
    EXPECT_FALSE(std::filesystem::exists(locales));
}

// A run that finds the lock held keeps waiting and polls its stop hook; stopping it then yields
// PybabelStopped without starting the tool.
TEST(PybabelRun, ARunWaitsForTheLockAndMayBeStoppedMeanwhile) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    const std::filesystem::path locales = dir.mkdir("root/locales");
    const PybabelRequest request = request_in(root, fake_pybabel(dir, "exit 0"));
    const std::filesystem::path record = dir.path() / "record";
    // Held by the test through the first part; released only when the DirectoryLock is moved out
    // and destroyed below.
    auto held = lock_directory(locales);  // another process's run, say
    ASSERT_TRUE(held);

    // Stopped while it waits: nothing starts.
    std::atomic<bool> stop{false};
    PybabelHooks hooks;
    hooks.stop = [&] { return stop.load(); };
    auto stopped = std::async(std::launch::async, [&] { return run_pybabel(PybabelCommand::Update, request, hooks); });
    // Still running after 100 ms shows the run is blocked on the lock rather than failing fast.
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    stop = true;
    auto outcome = stopped.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), PybabelError(PybabelStopped{}));
    EXPECT_FALSE(std::filesystem::exists(record));

    // Without a stop hook it waits until the lock is let go, then runs.
    auto waiting = std::async(std::launch::async, [&] { return run_pybabel(PybabelCommand::Update, request); });
    // Without a stop hook the only way out of the wait is the lock's release, and no record
    // appears meanwhile.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(std::filesystem::exists(record));
    { DirectoryLock let_go = std::move(held).value(); }
    // Once the moved-out DirectoryLock has gone out of scope above, the waiting run takes the lock
    // and the tool runs.
    EXPECT_TRUE(waiting.get());
    EXPECT_TRUE(std::filesystem::exists(record));

    // The stop hook is asked once more right before the child would start.
    std::filesystem::remove(record);
    // The lock is free now, so a hook answering true from the start can only take effect at the
    // last check before the child is made.
    hooks.stop = [] { return true; };
    outcome = run_pybabel(PybabelCommand::Compile, request, hooks);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), PybabelError(PybabelStopped{}));
    EXPECT_FALSE(std::filesystem::exists(record));
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Extract's temporary template and babel.cfg copy must be made only after the lock is taken, so a
// run stopped while waiting leaves nothing behind.
TEST(PybabelRun, ExtractMakesNoFileBeforeItHasTheLock) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    const std::filesystem::path locales = dir.mkdir("root/locales");
    const std::filesystem::path temp = dir.mkdir("tmp");
    dir.write("root/babel.cfg", "[python: **.py]\n[vorlane]\nlocale_dirs = locales\n");
    const ScopedTmpdir tmpdir(temp);  // where the copy of babel.cfg goes

    auto held = lock_directory(locales);
    ASSERT_TRUE(held);
    // While it waits, the stop hook looks for the temporary template and the
    // copy of babel.cfg, then gives the run up.
    std::vector<std::string> seen;
    // Counts hook calls: the first two answer false so the run keeps waiting; the third lists both
    // directories and then gives the run up.
    int asked = 0;
    PybabelHooks hooks;
    hooks.stop = [&] {
        if (++asked < 3) return false;
        for (const auto& d : {locales, temp}) {
            for (const std::string& name : names_in(d)) seen.push_back(name);
        }
        return true;
    };
    auto outcome = run_pybabel(PybabelCommand::Extract, request_in(root, fake_pybabel(dir, "exit 0")), hooks);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), PybabelError(PybabelStopped{}));
    // Nothing seen on the third call: neither file existed while the run waited.
    EXPECT_THAT(seen, ElementsAre());
    EXPECT_THAT(names_in(locales), ElementsAre());
    EXPECT_THAT(names_in(temp), ElementsAre());

    // With the lock, both are made for the tool and gone after it.
    { DirectoryLock let_go = std::move(held).value(); }
    // The probe lists both directories from inside the tool, then writes "x" to the -o path so the
    // run succeeds and installs it.
    const std::string probe = "ls -A '" + locales.string() + "' '" + temp.string() + "' > '" +
                              (dir.path() / "listed").string() + "'; printf 'x' > \"$5\"";
    ASSERT_TRUE(run_pybabel(PybabelCommand::Extract, request_in(root, fake_pybabel(dir, probe))));
    const std::vector<std::string> listed = lines_of(slurp(dir.path() / "listed"));
    // These are the prefixes of the temporary template in locales (a dot file, hence ls -A) and of
    // the babel.cfg copy in TMPDIR.
    EXPECT_THAT(listed, ::testing::Contains(::testing::StartsWith(".messages.pot.")));
    EXPECT_THAT(listed, ::testing::Contains(::testing::StartsWith("vorlane-babel-")));
    // After the run the template is installed and the copy is removed.
    EXPECT_THAT(names_in(locales), ElementsAre("messages.pot"));
    EXPECT_THAT(names_in(temp), ElementsAre());
}

// The root's name holds byte 0xff and a line break, so it is not text; the tool must still run in
// it and get paths under it unchanged.
TEST(PybabelRun, TheToolGetsTheRootAndPathsAsTheirBytes) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("my\xff\napp");
    PybabelRequest request = request_in(root, fake_pybabel(dir, "exit 0"));
    // Compared as one string because the line break in the root would split lines_of's entries.
    ASSERT_TRUE(run_pybabel(PybabelCommand::Update, request));
    // The working directory, then the arguments, one a line.
    EXPECT_EQ(slurp(dir.path() / "record"), root.string() + "\nupdate\n-i\n" +
                                                (root / "locales/messages.pot").string() + "\n-d\n" +
                                                (root / "locales").string() + "\n");
}

// An interrupt while the tool runs must end the tool and every process it started and remove
// extract's temporary files, and only then let go of the lock; this holds for both extract and
// update.
TEST(PybabelRun, AnInterruptedRunStopsTheToolAndRemovesItsFilesBeforeItLetsGoOfTheLock) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    const std::filesystem::path locales = dir.mkdir("root/locales");
    const std::filesystem::path temp = dir.mkdir("tmp");
    dir.write("root/babel.cfg", "[python: **.py]\n[vorlane]\nlocale_dirs = locales\n");
    const ScopedTmpdir tmpdir(temp);  // where the copy of babel.cfg goes

    // Writes the template as pybabel does, starts a process of its own,
    // records both pids (one write of a whole line, by a builtin: every
    // process the tool ever had is recorded), and waits.
    const std::filesystem::path pids = dir.path() / "pids";
    // For extract, $5 is the temporary template, so the run has a partial file to clean up; $! is
    // the background sleep, so two pids are recorded.
    const std::string body = "printf 'partial' > \"$5\"; sleep 60 & echo $$ $! > '" + pids.string() + "'; wait";
    // True only once the text ends in '\n', i.e. echo has written the whole line, so the interrupt
    // never comes before both pids are known.
    const auto recorded = [&] {
        std::ifstream in(pids);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return !text.empty() && text.back() == '\n';
    };
    const PybabelRequest request = request_in(root, fake_pybabel(dir, body));
    for (PybabelCommand command : {PybabelCommand::Extract, PybabelCommand::Update}) {
        std::filesystem::remove(pids);
        StopRequest interrupt;
        PybabelHooks hooks;
        hooks.interrupt = &interrupt;
        // Polls every 2 ms until the tool has recorded itself, then requests the interrupt from
        // outside the run's thread.
        std::thread asker([&] {
            while (!recorded()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            interrupt.request();
        });
        auto outcome = run_pybabel(command, request, hooks);
        asker.join();
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), PybabelError(PybabelStopped{}));
        // Nothing left: no template installed, no temporary file, no process,
        // and the lock is free.
        EXPECT_THAT(names_in(locales), ElementsAre());
        EXPECT_THAT(names_in(temp), ElementsAre());
        std::ifstream in(pids);
        // Reads each pid and waits until it is no longer alive, showing that both the tool and its
        // own background sleep were ended.
        for (pid_t pid; in >> pid;) EXPECT_TRUE(eventually([&] { return !alive(pid); })) << pid;
        // The lock is free once the run has returned.
        EXPECT_TRUE(lock_directory(locales, [] { return true; }));
    }

    // Interrupted before it starts, or while it waits for the lock: nothing runs.
    StopRequest interrupt;
    PybabelHooks hooks;
    hooks.interrupt = &interrupt;
    auto held = lock_directory(locales);
    ASSERT_TRUE(held);
    std::filesystem::remove(dir.path() / "record");
    // The lock is held, so this run waits, and the interrupt arrives during the wait.
    auto waiting = std::async(std::launch::async, [&] { return run_pybabel(PybabelCommand::Extract, request, hooks); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    interrupt.request();
    auto outcome = waiting.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), PybabelError(PybabelStopped{}));
    { DirectoryLock let_go = std::move(held).value(); }
    // The lock is free and the interrupt is already requested, so the run stops before starting
    // the tool: no record, template or copy appears.
    outcome = run_pybabel(PybabelCommand::Compile, request, hooks);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error(), PybabelError(PybabelStopped{}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "record"));
    EXPECT_THAT(names_in(locales), ElementsAre());
    EXPECT_THAT(names_in(temp), ElementsAre());
}

// A compile or update that is stopped or fails must leave no partial file: the emptied MO file
// gets its old bytes back and update's half-written temporary catalog is removed.
TEST(PybabelRun, ACompileOrUpdateThatDoesNotFinishLeavesNoFileCutOff) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    const std::filesystem::path messages = dir.mkdir("root/locales/de/LC_MESSAGES");
    dir.write("root/locales/de/LC_MESSAGES/messages.po", "");
    // A valid MO file whose bytes the run must give back after the tool empties it.
    const std::string old_mo = mo_bytes_translating("old");
    const std::filesystem::path mo = dir.write("root/locales/de/LC_MESSAGES/messages.mo", old_mo);
    const std::filesystem::path temp = dir.mkdir("tmp");
    const ScopedTmpdir tmpdir(temp);
    const std::filesystem::path started = dir.path() / "started";

    struct Case {
        PybabelCommand command;
        bool stopped;  // else it fails
    };
    for (const Case& c : {Case{PybabelCommand::Compile, true}, Case{PybabelCommand::Compile, false},
                          Case{PybabelCommand::Update, true}, Case{PybabelCommand::Update, false}}) {
        // Labels each case with the command's enum value and how it ends.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.command)) + (c.stopped ? " stopped" : " failed"));
        std::filesystem::remove(started);
        // As the tool does: the MO file emptied, or the temporary catalog
        // begun; then it is stopped while it works, or fails.
        std::string body = c.command == PybabelCommand::Compile
                               ? ": > locales/de/LC_MESSAGES/messages.mo"
                               : "printf 'msgid' > locales/de/LC_MESSAGES/tmpmessages.po";
        // Stopped cases mark that the tool has started and then sleep, so the interrupt lands
        // mid-work; failing cases exit 1 with "broken" on standard error.
        body += c.stopped ? "; touch '" + started.string() + "'; sleep 60 & wait" : "; echo broken >&2; exit 1";
        const PybabelRequest request = request_in(root, fake_pybabel(dir, body));
        StopRequest interrupt;
        PybabelHooks hooks;
        hooks.interrupt = &interrupt;
        // Only stopped cases need an interrupt; the failing ones end on their own.
        std::thread asker([&] {
            if (!c.stopped) return;
            while (!std::filesystem::exists(started)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            interrupt.request();
        });
        auto outcome = run_pybabel(c.command, request, hooks);
        asker.join();
        ASSERT_FALSE(outcome);
        if (c.stopped) {
            EXPECT_EQ(outcome.error(), PybabelError(PybabelStopped{}));
        } else {
            EXPECT_EQ(outcome.error(), PybabelError(PybabelFailed{"broken\n", 1}));
        }
        // The same bytes as before the run, in all four cases.
        EXPECT_EQ(slurp(mo), old_mo);
        // Only the two original files remain: update's tmpmessages.po is gone.
        EXPECT_THAT(names_in(messages), ElementsAre("messages.mo", "messages.po"));
        // TMPDIR is empty, so no copy made by the run remains.
        EXPECT_THAT(names_in(temp), ElementsAre());
    }
}

// Before the tool starts, the uncopied hook names each MO file the run could not copy, with the
// reason; after a failure, left_cut_off names those it could not give back, and they stay as the
// tool left them.
TEST(PybabelRun, ACompileTellsBeforeTheToolStartsWhatHasNoCopyAndAfterwardsWhatItLeftCutOff) {
    TempDir dir;
    // Opened wide so the unprivileged user can reach everything below.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::filesystem::path root = dir.mkdir("root");
    const std::filesystem::path temp = dir.mkdir("tmp");
    const ScopedTmpdir tmpdir(temp);
    const std::string old_mo = mo_bytes_translating("old");
    auto mo = [&](const std::string& locale) { return root / "locales" / locale / "LC_MESSAGES/messages.mo"; };
    for (const char* locale : {"de", "fr"}) {
        dir.write(std::filesystem::path("root/locales") / locale / "LC_MESSAGES/messages.po", "");
        dir.write(mo(locale).lexically_relative(dir.path()), old_mo);
    }
    const std::filesystem::path started = dir.path() / "started";
    // As the tool does: each MO file emptied; then it fails.
    const PybabelRequest request = request_in(
        root,
        fake_pybabel(dir, "touch '" + started.string() +
                              "'; : > locales/de/LC_MESSAGES/messages.mo; : > locales/fr/LC_MESSAGES/messages.mo; "
                              "echo broken >&2; exit 1"));
    // Gives every file and directory to uid and gid 65534, so a process running as that user owns
    // them.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
    }
    // The user may write de's MO file but not read it: no copy of it.
    ::chmod(mo("de").c_str(), 0200);

    EXPECT_TRUE(run_unprivileged([&] {
        std::vector<std::vector<PybabelMoFileNote>> uncopied;
        std::vector<std::vector<PybabelMoFileNote>> left;
        bool started_when_told = true;
        PybabelHooks hooks;
        // Records what it is told and whether the tool had already touched `started`; it must not
        // have.
        hooks.uncopied = [&](const std::vector<PybabelMoFileNote>& mo_files) {
            uncopied.push_back(mo_files);
            started_when_told = std::filesystem::exists(started);
        };
        hooks.left_cut_off = [&](const std::vector<PybabelMoFileNote>& mo_files) { left.push_back(mo_files); };
        const auto outcome = run_pybabel(PybabelCommand::Compile, request, hooks);
        PybabelMoFileNote no_copy;
        no_copy.path = mo("de");
        // The expected reason is strerror(EACCES), the text for a file the user cannot open for
        // reading.
        no_copy.reason = std::strerror(EACCES);
        // One uncopied note for de and one left_cut_off list holding only de's path; fr, which had
        // a copy, gets its old bytes back.
        return !outcome && outcome.error() == PybabelError(PybabelFailed{"broken\n", 1}) && uncopied.size() == 1 &&
               uncopied.front() == std::vector<PybabelMoFileNote>{no_copy} && !started_when_told && left.size() == 1 &&
               left.front().size() == 1 && left.front().front().path == mo("de") && slurp(mo("fr")) == old_mo;
    }));
    // Left as the tool left it, not removed.
    EXPECT_TRUE(std::filesystem::exists(mo("de")));
    // de's MO file stays, emptied to 0 bytes by the tool rather than removed.
    EXPECT_EQ(std::filesystem::file_size(mo("de")), 0u);
}

// The lock must outlast the tool's main process: a background process the tool leaves behind keeps
// the lock held until that process ends too.
TEST(PybabelRun, TheToolsProcessesKeepTheLockUntilTheLastHasEnded) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    const std::filesystem::path locales = dir.mkdir("root/locales");
    int round = 0;
    for (PybabelCommand command : {PybabelCommand::Extract, PybabelCommand::Compile}) {
        // A new `go` file each round, so the first round's signal cannot end the second round's
        // process early.
        const std::filesystem::path go = dir.path() / ("go" + std::to_string(++round));
        // The tool leaves a process of its own behind (its output elsewhere,
        // so the run does not wait for it), which ends when told to (or after
        // ten seconds), and ends.
        const std::string body =
            "sh -c 'i=0; while [ ! -e \"$1\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); "
            "done' sh '" +
            go.string() + "' < /dev/null > /dev/null 2>&1 &";
        // The loop gives up after 1000 sleeps of 0.01 s, about ten seconds, if `go` never appears;
        // with its three streams redirected, the run returns as soon as the script itself ends.
        ASSERT_TRUE(run_pybabel(command, request_in(root, fake_pybabel(dir, body))));
        // The run has returned, yet the lock is still held while the leftover process lives.
        EXPECT_FALSE(lock_directory(locales, [] { return true; }));
        // Creates the empty `go` file, which ends the leftover loop.
        std::ofstream{go};
        EXPECT_TRUE(eventually([&] { return lock_directory(locales, [] { return true; }).has_value(); }));
    }
}

TEST(PybabelReportSpelling, CarriesBytesThatAreNotUtf8AsPythonWritesThem) {
    EXPECT_EQ(pybabel_report_spelling("/p/caf\xc3\xa9/l"), "/p/caf\xc3\xa9/l");
    EXPECT_EQ(pybabel_report_spelling("/p/\xff\x80x"), "/p/\\udcff\\udc80x");
    // A sequence cut short, and an encoded surrogate: each byte on its own.
    EXPECT_EQ(pybabel_report_spelling("a\xe2\x82"
                                      "b\xed\xa0\x80"),
              "a\\udce2\\udc82b\\udced\\udca0\\udc80");
}

// A locale is named only when a whole line reads exactly "catalog
// <dir>/<locale>/LC_MESSAGES/<domain>.po is marked as fuzzy, skipping" and the locale is in the
// caller's list; line breaks in paths, crafted names, other domains and lookalike lines must not
// match.
TEST(FuzzyLocalesInReport, NamesOnlyTheCatalogsTheReportSaysWereSkipped) {
    using Names = std::vector<std::string>;
    // A directory name holding a line break and fragments of report lines, so one report line
    // spells two lines that each look valid.
    const std::string crafted = "fake is marked as fuzzy, skipping\ncatalog /etc";
    // A locale name that itself holds a whole fuzzy line for de.
    const std::string crafted_locale = "x\ncatalog l/de/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n";
    struct Case {
        const char* name;
        std::string report;
        std::string locale_dir;
        Names locales;
        Names expected;
        // Defaults to the domain whose catalogs are messages.po.
        std::string domain = "messages";
    };
    // Trace for "/p/l/": the join does not double the slash, so the matched text is
    // /p/l/fr/LC_MESSAGES/messages.po. In the lookalike row each line differs by one token (an
    // empty locale, a leading "error: " or space, a trailing period), and none match.
    const std::vector<Case> cases = {
        {"nothing left out",
         "compiling catalog l/de/LC_MESSAGES/messages.po to l/de/LC_MESSAGES/messages.mo\n",
         "l",
         {"de"},
         {}},
        {"pybabel 2.10's lines, in any order, between others",
         "catalog /p/l/fr/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n"
         "compiling catalog /p/l/de/LC_MESSAGES/messages.po to /p/l/de/LC_MESSAGES/messages.mo\n"
         "catalog /p/l/a b/LC_MESSAGES/messages.po is marked as fuzzy, skipping",
         "/p/l",
         {"a b", "de", "fr"},
         {"a b", "fr"}},
        {"a locale directory written with a final slash is joined as Python joins it",
         "catalog /p/l/fr/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n",
         "/p/l/",
         {"fr"},
         {"fr"}},
        {"a line break in the locale directory's path",
         "catalog /p/my\napp/l/fr/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n"
         "compiling catalog /p/my\napp/l/de/LC_MESSAGES/messages.po to /p/my\napp/l/de/LC_MESSAGES/messages.mo\n",
         "/p/my\napp/l",
         {"de", "fr"},
         {"fr"}},
        {"a crafted project directory makes up no other catalog",
         "catalog /p/" + crafted + "/l/de/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n",
         "/p/" + crafted + "/l",
         {"de"},
         {"de"}},
        {"a crafted project directory hides nothing when its catalog was compiled",
         "compiling catalog /p/" + crafted + "/l/de/LC_MESSAGES/messages.po to /p/" + crafted +
             "/l/de/LC_MESSAGES/messages.mo\n",
         "/p/" + crafted + "/l",
         {"de"},
         {}},
        {"a crafted locale's compiled line does not name the catalog its name spells",
         "compiling catalog l/" + crafted_locale + "/LC_MESSAGES/messages.po to l/" + crafted_locale +
             "/LC_MESSAGES/messages.mo\n"
             "compiling catalog l/de/LC_MESSAGES/messages.po to l/de/LC_MESSAGES/messages.mo\n",
         "l",
         {"de", crafted_locale},
         {}},
        {"nor do the error lines about a crafted locale's catalog",
         "error: l/" + crafted_locale +
             "/LC_MESSAGES/messages.po:3: placeholders are incompatible\n"
             "compiling catalog l/de/LC_MESSAGES/messages.po to l/de/LC_MESSAGES/messages.mo\n",
         "l",
         {"de", crafted_locale},
         {}},
        {"bytes that are not UTF-8, as pybabel escapes them or, under another locale, as they are",
         "catalog /p/\\udcff/l/de/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n"
         "catalog /p/\xff/l/fr/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n"
         "catalog /p/\xff/l/it/LC_MESSAGES/messages.po is marked as fuzzy\n",
         "/p/\xff/l",
         {"de", "fr", "it"},
         {"de", "fr"}},
        {"another domain's catalogs are not this domain's",
         "catalog l/de/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n"
         "catalog l/fr/LC_MESSAGES/app.po is marked as fuzzy, skipping\n",
         "l",
         {"de", "fr"},
         {"fr"},
         "app"},
        {"a catalog the caller does not know of is not named",
         "catalog l/de/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n",
         "l",
         {"fr"},
         {}},
        {"lines that only look alike",
         "catalog l//LC_MESSAGES/messages.po is marked as fuzzy, skipping\n"
         "error: catalog l/de/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n"
         "catalog l/de/LC_MESSAGES/messages.po is marked as fuzzy, skipping.\n"
         " catalog l/de/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n",
         "l",
         {"de", "fr"},
         {}},
        {"no report", "", "l", {"de"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pure function of the report text; no file is looked at.
        EXPECT_EQ(fuzzy_locales_in_report(c.report, c.locale_dir, c.locales, c.domain), c.expected);
    }
}

// A stand-in for pybabel that writes `report` to its standard error and
// succeeds.
std::filesystem::path reporting_pybabel(const TempDir& dir, const std::string& report) {
    const std::filesystem::path file = dir.write("report", report);
    return fake_pybabel(dir, "cat '" + file.string() + "' >&2", "reporting-pybabel");
}

// After a successful compile, fuzzy_catalogs lists the full paths under the root of the existing
// catalogs the report says were skipped, limited to the requested locale and domain.
TEST(PybabelRun, CompileNamesTheCatalogsThereThatTheReportSaysWereSkipped) {
    TempDir dir;
    const std::filesystem::path root = dir.mkdir("root");
    for (const char* catalog : {"de/LC_MESSAGES/messages.po", "fr/LC_MESSAGES/messages.po",
                                "es/LC_MESSAGES/messages.po", "it/LC_MESSAGES/app.po"}) {
        dir.write(std::string("root/locales/") + catalog, "");
    }
    // As pybabel spells them from its -d ("locales", relative to the root).
    const std::string report =
        "catalog locales/fr/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n"
        "compiling catalog locales/de/LC_MESSAGES/messages.po to locales/de/LC_MESSAGES/messages.mo\n"
        "catalog /elsewhere/it/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n"
        "catalog locales/nl/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n"
        "catalog locales/it/LC_MESSAGES/app.po is marked as fuzzy, skipping\n"
        "catalog locales/es/LC_MESSAGES/messages.po is marked as fuzzy, skipping\n";
    struct Case {
        const char* name;
        std::optional<std::string> locale;
        std::optional<std::vector<std::string>> domains;
        std::vector<std::filesystem::path> expected;
    };
    const std::filesystem::path locales = root / "locales";
    // Trace for the first row: fr and es match and come out as es then fr, in sorted order.
    const std::vector<Case> cases = {
        {"every locale: those there and named, sorted",
         std::nullopt,
         std::nullopt,
         {locales / "es/LC_MESSAGES/messages.po", locales / "fr/LC_MESSAGES/messages.po"}},
        {"a locale given: only its catalog", "fr", std::nullopt, {locales / "fr/LC_MESSAGES/messages.po"}},
        {"a locale given whose catalog was compiled", "de", std::nullopt, {}},
        {"a locale that is not one name", "../locales/fr", std::nullopt, {}},
        {"the configured domain's catalogs only",
         std::nullopt,
         std::vector<std::string>{"app"},
         {locales / "it/LC_MESSAGES/app.po"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PybabelRequest request = request_in(root, reporting_pybabel(dir, report));
        // A relative locale directory: the tool runs in the root, so "locales" in the report
        // matches it, and results are joined onto the root.
        request.locale_dirs = {"locales"};
        request.locale = c.locale;
        request.domains = c.domains;
        auto outcome = run_pybabel(PybabelCommand::Compile, request);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->fuzzy_catalogs, c.expected);
    }

    // Only compile reads the report; a failed compile reports the whole text.
    PybabelRequest request = request_in(root, reporting_pybabel(dir, report));
    auto updated = run_pybabel(PybabelCommand::Update, request);
    ASSERT_TRUE(updated);
    // Update reads no report, so its success carries an empty fuzzy_catalogs, equal to a default
    // PybabelSuccess.
    EXPECT_EQ(*updated, PybabelSuccess{});
    request.pybabel_path =
        fake_pybabel(dir, "printf 'catalog locales/fr/LC_MESSAGES/messages.po is marked' >&2; exit 1");
    auto outcome = run_pybabel(PybabelCommand::Compile, request);
    ASSERT_FALSE(outcome);
    // A failing compile's message is the whole of standard error, even though it begins like a
    // skip line.
    EXPECT_EQ(std::get<PybabelFailed>(outcome.error()),
              (PybabelFailed{"catalog locales/fr/LC_MESSAGES/messages.po is marked", 1}));
}

// When the locale directory cannot be opened for its lock, the run reports it through the unlocked
// hook and still runs the tool.
TEST(PybabelRun, GoesOnWithoutTheLockWhenItCannotBeTaken) {
    TempDir dir;
    // Opened wide so the unprivileged user can reach root/locales.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::filesystem::path root = dir.mkdir("root");
    const std::filesystem::path locales = dir.mkdir("root/locales");
    ::chmod(locales.c_str(), 0333);  // cannot be opened for reading
    // The mode 0333 set just above leaves locales writable and searchable but not readable, so
    // opening it for reading fails with EACCES.
    const PybabelRequest request = request_in(root, fake_pybabel(dir, "exit 0"));
    EXPECT_TRUE(run_unprivileged([&] {
        std::vector<std::string> told;
        PybabelHooks hooks;
        hooks.unlocked = [&](const std::filesystem::path& directory, std::string_view reason) {
            told.push_back(directory.string() + ": " + std::string(reason));
        };
        // Three things hold: the run succeeded, the hook was told once with the directory and
        // "Permission denied", and the tool did start.
        return run_pybabel(PybabelCommand::Compile, request, hooks).has_value() &&
               told == std::vector<std::string>{locales.string() + ": Permission denied"} &&
               std::filesystem::exists(dir.path() / "record");
    }));
}

// Returns nullopt when there is no own section to hide; otherwise returns the text with that
// section's header and lines removed and every other byte kept.
TEST(BabelCfgWithoutOwnSection, KeepsEveryOtherByte) {
    // No own section means nothing to rewrite, so the result is nullopt rather than the same text.
    EXPECT_EQ(babel_cfg_without_own_section("[python: **.py]\r\n"), std::nullopt);
    // Only the own section gives an empty string, which is distinct from nullopt.
    EXPECT_EQ(babel_cfg_without_own_section("[vorlane]\nlocale_dirs = x"), "");
    // A header padded with spaces and ending in CRLF is still found; its "a = 1\r\n" line goes,
    // while "# top\r\n" and the final line with no line break stay.
    EXPECT_EQ(babel_cfg_without_own_section("# top\r\n  [vorlane]  \r\na = 1\r\n[python: **.py]\r\nmethod"),
              "# top\r\n[python: **.py]\r\nmethod");
}

}  // namespace
}  // namespace vorlane
