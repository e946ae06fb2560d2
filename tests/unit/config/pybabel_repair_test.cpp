#include "config/pybabel_repair.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "test_support/file_bytes.h"
#include "test_support/file_size_limit.h"
#include "test_support/mo_bytes.h"
#include "test_support/scoped_tmpdir.h"
#include "test_support/temp_dir.h"
#include "test_support/unprivileged.h"

namespace vorlane {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Replaces the file's bytes in place, as the tool's open for writing does
// (the same file, emptied first).
void overwrite(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> names_in(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::uint64_t inode_of(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(PybabelCatalogPaths, FindsTheCatalogsAsTheToolDoes) {
    TempDir dir;
    const std::filesystem::path locales = dir.mkdir("locales");
    dir.write("locales/de/LC_MESSAGES/messages.po", "");
    dir.write("locales/fr/LC_MESSAGES/messages.po", "");
    dir.write("locales/fr/LC_MESSAGES/admin.po", "");
    dir.mkdir("locales/es/LC_MESSAGES");  // no catalog
    dir.write("locales/messages.pot", "");
    dir.write("elsewhere/LC_MESSAGES/messages.po", "");
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", locales / "linked");

    EXPECT_THAT(pybabel_catalog_paths(locales, "messages", std::nullopt),
                UnorderedElementsAre(locales / "de/LC_MESSAGES/messages.po", locales / "fr/LC_MESSAGES/messages.po",
                                     locales / "linked/LC_MESSAGES/messages.po"));
    EXPECT_THAT(pybabel_catalog_paths(locales, "admin", std::nullopt),
                ElementsAre(locales / "fr/LC_MESSAGES/admin.po"));
    // With a locale, that catalog, there or not.
    EXPECT_THAT(pybabel_catalog_paths(locales, "messages", "es"), ElementsAre(locales / "es/LC_MESSAGES/messages.po"));
    EXPECT_THAT(pybabel_catalog_paths(dir.path() / "missing", "messages", std::nullopt), ElementsAre());
}

TEST(PybabelCompileDomains, SplitsTheOptionAsTheToolDoes) {
    struct Case {
        std::optional<std::string> option;
        std::vector<std::string> domains;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {"messages"}},
        {"app", {"app"}},
        {" app\tadmin \n", {"app", "admin"}},
        {"a\x1c"
         "b\xc2\xa0"
         "c",
         {"a", "b", "c"}},
        {"caf\xc3\xa9", {"caf\xc3\xa9"}},
        {"  ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(pybabel_compile_domains(c.option), c.domains) << c.option.value_or("-");
}

TEST(PybabelRepair, AnUnfinishedCompilePutsBackOrRemovesEveryMoFileItCutOff) {
    TempDir dir;
    const std::filesystem::path locales = dir.mkdir("locales");
    const std::filesystem::path temp = dir.mkdir("tmp");
    const ScopedTmpdir tmpdir(temp);
    const std::string old_mo = mo_bytes_translating("old translation");
    const std::string new_mo = mo_bytes_translating("the new, longer translation");
    const std::string cut_old_mo = old_mo.substr(0, 30);  // a file cut off before this run
    auto mo = [&](const std::string& locale) { return locales / locale / "LC_MESSAGES/messages.mo"; };
    for (const char* locale : {"de", "fr", "es", "it", "nl", "pt", "ru", "sv"}) {
        dir.write(std::filesystem::path("locales") / locale / "LC_MESSAGES/messages.po", "");
    }
    for (const char* locale : {"de", "fr", "es", "pt"}) overwrite(mo(locale), old_mo);
    overwrite(mo("ru"), cut_old_mo);
    ::chmod(mo("fr").c_str(), 0640);
    // sv's MO file is a link to one elsewhere.
    const std::filesystem::path shared = dir.write("shared/sv.mo", old_mo);
    std::filesystem::create_symlink(shared, mo("sv"));
    // Not a catalog the tool compiles: no .po beside it.
    const std::filesystem::path stray = dir.write("locales/xx/LC_MESSAGES/messages.mo", "");
    const std::uint64_t de_inode = inode_of(mo("de"));

    const PybabelRepair repair =
        PybabelRepair::before_run(PybabelCommand::Compile, locales, std::nullopt, std::nullopt);
    // What the tool did before it was stopped:
    overwrite(mo("de"), old_mo);  // written again, the same
    overwrite(mo("fr"), "");  // opened, nothing written yet
    overwrite(mo("es"), new_mo.substr(0, 40));  // cut off mid-write
    overwrite(mo("it"), new_mo.substr(0, 10));  // made, cut off
    overwrite(mo("nl"), new_mo);  // made and finished
    overwrite(mo("pt"), new_mo);  // finished
    overwrite(shared, "");  // opened through the link
    overwrite(stray, "x");
    repair.after_unfinished_run();

    EXPECT_EQ(slurp(mo("de")), old_mo);
    EXPECT_EQ(inode_of(mo("de")), de_inode);
    EXPECT_EQ(slurp(mo("fr")), old_mo);
    struct stat fr {};
    ASSERT_EQ(::stat(mo("fr").c_str(), &fr), 0);
    EXPECT_EQ(fr.st_mode & 07777, 0640u);
    EXPECT_EQ(slurp(mo("es")), old_mo);
    EXPECT_FALSE(std::filesystem::exists(mo("it")));
    EXPECT_EQ(slurp(mo("nl")), new_mo);
    EXPECT_EQ(slurp(mo("pt")), new_mo);
    EXPECT_EQ(slurp(mo("ru")), cut_old_mo);  // untouched, however it looks
    EXPECT_TRUE(std::filesystem::is_symlink(mo("sv")));
    EXPECT_EQ(slurp(shared), old_mo);
    EXPECT_EQ(slurp(stray), "x");
    // Nothing else beside the catalogs, and no copy left anywhere.
    for (const char* locale : {"de", "fr", "es", "it", "nl", "pt", "ru", "sv"}) {
        std::vector<std::string> names = names_in(locales / locale / "LC_MESSAGES");
        std::erase(names, "messages.mo");
        EXPECT_THAT(names, ElementsAre("messages.po")) << locale;
    }
    EXPECT_THAT(names_in(locales), ElementsAre("de", "es", "fr", "it", "nl", "pt", "ru", "sv", "xx"));
    EXPECT_THAT(names_in(temp), ElementsAre());
}

// Puts a new file at `path` as another program does (a checkout, a copy
// renamed over it): written beside it, then renamed there.
void put_by_rename(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path beside = path.parent_path() / ".incoming";
    overwrite(beside, bytes);
    std::filesystem::rename(beside, path);
}

struct stat status_of(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// What the repair decides for one MO file, by what the path held before the
// run, whether a copy could be kept, and what happened to the path while the
// tool ran.
TEST(PybabelRepair, PutsRightOnlyTheFileTheToolWasWritingAndInPlace) {
    const std::string old_mo = mo_bytes_translating("old translation");
    const std::string new_mo = mo_bytes_translating("the new, longer translation");
    const std::string cut_new = new_mo.substr(0, 40);
    const std::string cut_old = old_mo.substr(0, 30);
    const std::string lfs_pointer = "version https://git-lfs.github.com/spec/v1\noid sha256:4d7a\nsize 1234\n";
    const bool root = ::geteuid() == 0;

    using Action = std::function<void(const std::filesystem::path& mo)>;
    const Action nothing = [](const std::filesystem::path&) {};
    const auto in_place = [](std::string bytes) -> Action {
        return [bytes](const std::filesystem::path& mo) { overwrite(mo, bytes); };
    };
    const auto renamed_over = [](std::string bytes) -> Action {
        return [bytes](const std::filesystem::path& mo) { put_by_rename(mo, bytes); };
    };
    struct Case {
        const char* name;
        std::optional<std::string> before;  // the file at the path before the run; none: no file
        Action during;  // what the tool, or another program, does while the tool runs
        std::optional<std::string> after;  // none: no file
        bool same_file_as_before = true;  // when there was one and is one
        bool named = false;  // left, maybe cut off
        bool copy = true;  // false: no copy can be written anywhere
        mode_t mode = 0644;
        bool second_name = false;  // a hard link beside it, there before the run
        bool needs_root = false;
    };
    const std::vector<Case> cases = {
        // The file that was there, which the tool writes in place.
        {"emptied", old_mo, in_place(""), old_mo},
        {"cut off", old_mo, in_place(cut_new), old_mo},
        {"finished", old_mo, in_place(new_mo), new_mo},
        {"written again the same", old_mo, in_place(old_mo), old_mo},
        {"cut off before the run, untouched", cut_old, nothing, cut_old},
        {"cut off before the run, emptied", cut_old, in_place(""), cut_old},
        {"emptied, with a second name", old_mo, in_place(""), old_mo, true, false, true, 0644, true},
        {"read-only, emptied by root", old_mo, in_place(""), old_mo, true, false, true, 0444, false, true},
        // Without a copy it is never removed: left, and named when cut off.
        {"no copy, emptied", old_mo, in_place(""), "", true, true, false},
        {"no copy, cut off", old_mo, in_place(cut_new), cut_new, true, true, false},
        {"no copy, finished", old_mo, in_place(new_mo), new_mo, true, false, false},
        {"no copy, untouched", old_mo, nothing, old_mo, true, false, false},
        // Another program's file put at the path: left as it is.
        {"replaced by a whole file", old_mo, renamed_over(new_mo), new_mo, false},
        {"replaced by a Git LFS pointer", old_mo, renamed_over(lfs_pointer), lfs_pointer, false},
        {"replaced by a cut-off file", old_mo, renamed_over(cut_new), cut_new, false, true},
        {"replaced, no copy", old_mo, renamed_over(new_mo), new_mo, false, false, false},
        {"removed", old_mo, [](const std::filesystem::path& mo) { std::filesystem::remove(mo); }, std::nullopt},
        // No file before: one the tool made goes when cut off.
        {"made and cut off", std::nullopt, in_place(cut_new), std::nullopt},
        {"made and emptied", std::nullopt, in_place(""), std::nullopt},
        {"made and finished", std::nullopt, in_place(new_mo), new_mo},
        {"a Git LFS pointer put there", std::nullopt, renamed_over(lfs_pointer), lfs_pointer},
        {"a cut-off file moved there, written an hour before", std::nullopt,
         [&](const std::filesystem::path& mo) {
             const std::filesystem::path elsewhere = mo.parent_path() / ".elsewhere";
             overwrite(elsewhere, cut_new);
             const timespec hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
             ::utimensat(AT_FDCWD, elsewhere.c_str(), hour_ago, 0);
             std::filesystem::rename(elsewhere, mo);
         },
         cut_new, true, true},
        {"a cut-off file with a second name linked there", std::nullopt,
         [&](const std::filesystem::path& mo) {
             const std::filesystem::path elsewhere = mo.parent_path() / "elsewhere.mo";
             overwrite(elsewhere, cut_new);
             std::filesystem::create_hard_link(elsewhere, mo);
         },
         cut_new, true, true},
        {"a cut-off file of another user made there", std::nullopt,
         [&](const std::filesystem::path& mo) {
             overwrite(mo, cut_new);
             ASSERT_EQ(::chown(mo.c_str(), 65534, 65534), 0);
         },
         cut_new, true, true, true, 0644, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && !root) continue;
        TempDir dir;
        const std::filesystem::path locales = dir.mkdir("locales");
        const ScopedTmpdir tmpdir(dir.mkdir("tmp"));
        dir.write("locales/de/LC_MESSAGES/messages.po", "");
        const std::filesystem::path mo = locales / "de/LC_MESSAGES/messages.mo";
        const std::filesystem::path second = locales / "de/LC_MESSAGES/second.mo";
        if (c.before) {
            overwrite(mo, *c.before);
            ::chmod(mo.c_str(), c.mode);
            if (c.second_name) std::filesystem::create_hard_link(mo, second);
        }
        const struct stat before = status_of(mo);

        std::optional<PybabelRepair> repair;
        {
            // Nowhere to write a copy: every write to a file fails.
            std::optional<ScopedFileSizeLimit> full;
            if (!c.copy) full.emplace(0);
            repair.emplace(PybabelRepair::before_run(PybabelCommand::Compile, locales, std::nullopt, std::nullopt));
        }
        c.during(mo);
        const bool there_after_run = std::filesystem::exists(mo);
        const struct stat after_run = status_of(mo);
        const std::vector<PybabelMoFileNote> left = repair->after_unfinished_run();

        if (c.after) {
            EXPECT_EQ(slurp(mo), *c.after);
            const struct stat now = status_of(mo);
            // Whatever stays is the file the run left there: never a new one.
            ASSERT_TRUE(there_after_run);
            EXPECT_EQ(now.st_ino, after_run.st_ino);
            if (c.before) {
                EXPECT_EQ(now.st_ino == before.st_ino, c.same_file_as_before);
                if (c.same_file_as_before) {
                    EXPECT_EQ(now.st_mode & 07777, c.mode);
                }
            }
        } else {
            EXPECT_FALSE(std::filesystem::exists(mo));
        }
        if (c.second_name) {
            EXPECT_EQ(slurp(second), *c.after);
            EXPECT_EQ(status_of(second).st_ino, status_of(mo).st_ino);
        }
        EXPECT_EQ(left.size(), c.named ? 1u : 0u);
        if (!left.empty()) {
            EXPECT_EQ(left.front().path, mo);
        }
        // Told before the run: an MO file there of which no copy could be kept.
        EXPECT_EQ(repair->uncopied().size(), c.before && !c.copy ? 1u : 0u);
        std::vector<std::string> names = names_in(locales / "de/LC_MESSAGES");
        std::erase(names, "messages.mo");
        std::erase(names, "second.mo");
        std::erase(names, "elsewhere.mo");
        EXPECT_THAT(names, ElementsAre("messages.po"));
    }
}

TEST(PybabelRepair, ACopyThatCannotBeWrittenInTheTemporaryDirectoryIsKeptInTheLocaleDirectory) {
    TempDir dir;
    const std::filesystem::path locales = dir.mkdir("locales");
    const std::filesystem::path temp = dir.mkdir("tmp");
    const ScopedTmpdir tmpdir(temp);
    const std::string old_mo = mo_bytes_translating("old");
    auto mo = [&](const std::string& locale) { return locales / locale / "LC_MESSAGES/messages.mo"; };
    for (const char* locale : {"de", "fr", "es"}) {
        dir.write(std::filesystem::path("locales") / locale / "LC_MESSAGES/messages.po", "");
        overwrite(mo(locale), old_mo);
    }
    std::optional<PybabelRepair> repair;
    {
        // Room for one copy in each file: the temporary directory's file
        // takes the first and refuses the next, as a full disk does.
        const ScopedFileSizeLimit full(old_mo.size());
        repair.emplace(PybabelRepair::before_run(PybabelCommand::Compile, locales, std::nullopt, std::nullopt));
    }
    EXPECT_THAT(repair->uncopied(), ElementsAre(::testing::Field(&PybabelMoFileNote::path, ::testing::_)));
    for (const char* locale : {"de", "fr", "es"}) overwrite(mo(locale), "");
    const std::vector<PybabelMoFileNote> left = repair->after_unfinished_run();
    // Two put back; the third, with no copy anywhere, left and named.
    int restored = 0;
    for (const char* locale : {"de", "fr", "es"}) restored += slurp(mo(locale)) == old_mo ? 1 : 0;
    EXPECT_EQ(restored, 2);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().path, repair->uncopied().front().path);
    EXPECT_EQ(slurp(left.front().path), "");
    EXPECT_THAT(left.front().reason, ::testing::HasSubstr("no copy"));
    EXPECT_THAT(repair->uncopied().front().reason, ::testing::HasSubstr(std::strerror(EFBIG)));
    EXPECT_THAT(names_in(temp), ElementsAre());
    EXPECT_THAT(names_in(locales), ElementsAre("de", "es", "fr"));
}

TEST(PybabelRepair, AnMoFileInAFolderTheUserCannotWriteIsPutBackInPlace) {
    TempDir dir;
    const std::filesystem::path locales = dir.mkdir("locales");
    const std::filesystem::path temp = dir.mkdir("tmp");
    const ScopedTmpdir tmpdir(temp);
    auto mo = [&](const std::string& locale) { return locales / locale / "LC_MESSAGES/messages.mo"; };
    const std::string old_mo = mo_bytes_translating("old");
    for (const char* locale : {"de", "fr", "es"}) {
        dir.write(std::filesystem::path("locales") / locale / "LC_MESSAGES/messages.po", "");
        overwrite(mo(locale), old_mo);
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(locales)) {
        ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chown(temp.c_str(), 65534, 65534), 0);
    // The folders cannot be written; de can, fr can be written but not read
    // (no copy), es neither (the tool cannot empty it: nothing to tell).
    ::chmod(mo("fr").c_str(), 0200);
    ::chmod(mo("es").c_str(), 0000);
    for (const char* locale : {"de", "fr", "es"}) ::chmod((locales / locale / "LC_MESSAGES").c_str(), 0555);
    ::chmod(locales.c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);
    const std::uint64_t de_inode = inode_of(mo("de"));

    EXPECT_TRUE(run_unprivileged([&] {
        const PybabelRepair repair =
            PybabelRepair::before_run(PybabelCommand::Compile, locales, std::nullopt, std::nullopt);
        const bool told = repair.uncopied().size() == 1 && repair.uncopied().front().path == mo("fr") &&
                          repair.uncopied().front().reason == std::strerror(EACCES);
        overwrite(mo("de"), "");
        overwrite(mo("fr"), "");
        const std::vector<PybabelMoFileNote> left = repair.after_unfinished_run();
        return told && slurp(mo("de")) == old_mo && inode_of(mo("de")) == de_inode && left.size() == 1 &&
               left.front().path == mo("fr");
    }));
    // fr cannot be read to be judged: it stays as the tool left it, named.
    EXPECT_TRUE(std::filesystem::exists(mo("fr")));
    EXPECT_EQ(std::filesystem::file_size(mo("fr")), 0u);
    EXPECT_EQ(slurp(mo("es")), old_mo);
    for (const char* locale : {"de", "fr", "es"}) ::chmod((locales / locale / "LC_MESSAGES").c_str(), 0755);
    ::chmod(locales.c_str(), 0755);
}

TEST(PybabelRepair, ACompileLimitedToALocaleOrDomainMindsOnlyItsFiles) {
    TempDir dir;
    const std::filesystem::path locales = dir.mkdir("locales");
    const ScopedTmpdir tmpdir(dir.mkdir("tmp"));
    const std::filesystem::path de = dir.write("locales/de/LC_MESSAGES/app.po", "");
    const std::filesystem::path fr = dir.write("locales/fr/LC_MESSAGES/app.po", "");
    const std::filesystem::path de_mo = dir.write("locales/de/LC_MESSAGES/app.mo", mo_bytes_translating("old"));
    const std::filesystem::path fr_mo = dir.write("locales/fr/LC_MESSAGES/app.mo", mo_bytes_translating("old"));
    const std::filesystem::path de_messages = dir.write("locales/de/LC_MESSAGES/messages.po", "");
    const std::filesystem::path de_messages_mo =
        dir.write("locales/de/LC_MESSAGES/messages.mo", mo_bytes_translating("old"));

    const PybabelRepair repair = PybabelRepair::before_run(PybabelCommand::Compile, locales, "app", "de");
    for (const auto& path : {de_mo, fr_mo, de_messages_mo}) overwrite(path, "");
    repair.after_unfinished_run();
    EXPECT_EQ(slurp(de_mo), mo_bytes_translating("old"));
    EXPECT_EQ(slurp(fr_mo), "");
    EXPECT_EQ(slurp(de_messages_mo), "");
}

TEST(PybabelRepair, AnUnfinishedUpdateRemovesOnlyTheTemporaryCatalogsItMade) {
    TempDir dir;
    const std::filesystem::path locales = dir.mkdir("locales");
    for (const char* locale : {"de", "fr", "es"}) {
        dir.write(std::filesystem::path("locales") / locale / "LC_MESSAGES/messages.po", "msgid \"\"\nmsgstr \"\"\n");
    }
    // The user's own file of that name, there before the run.
    const std::filesystem::path users = dir.write("locales/fr/LC_MESSAGES/tmpmessages.po", "mine");
    // Beside no catalog the tool updates.
    const std::filesystem::path other = dir.mkdir("locales/xx/LC_MESSAGES");

    const PybabelRepair repair = PybabelRepair::before_run(PybabelCommand::Update, locales, std::nullopt, std::nullopt);
    dir.write("locales/de/LC_MESSAGES/tmpmessages.po", "msgid \"\"\nmsgstr \"\"\n\nmsgid \"cut");
    overwrite(users, "msgid \"\"\n");  // the tool writes over it too
    dir.write("locales/xx/LC_MESSAGES/tmpmessages.po", "not the tool's");
    repair.after_unfinished_run();

    EXPECT_THAT(names_in(locales / "de/LC_MESSAGES"), ElementsAre("messages.po"));
    EXPECT_THAT(names_in(locales / "fr/LC_MESSAGES"), ElementsAre("messages.po", "tmpmessages.po"));
    EXPECT_THAT(names_in(locales / "es/LC_MESSAGES"), ElementsAre("messages.po"));
    EXPECT_THAT(names_in(other), ElementsAre("tmpmessages.po"));
    EXPECT_EQ(slurp(locales / "de/LC_MESSAGES/messages.po"), "msgid \"\"\nmsgstr \"\"\n");

    // With a domain and a locale: that one name only.
    dir.write("locales/de/LC_MESSAGES/admin.po", "");
    const PybabelRepair one = PybabelRepair::before_run(PybabelCommand::Update, locales, "admin", "de");
    dir.write("locales/de/LC_MESSAGES/tmpadmin.po", "cut");
    dir.write("locales/es/LC_MESSAGES/tmpadmin.po", "cut");
    one.after_unfinished_run();
    EXPECT_THAT(names_in(locales / "de/LC_MESSAGES"), ElementsAre("admin.po", "messages.po"));
    EXPECT_THAT(names_in(locales / "es/LC_MESSAGES"), ElementsAre("messages.po", "tmpadmin.po"));
}

TEST(PybabelRepair, ExtractHasNothingToPutRight) {
    TempDir dir;
    const std::filesystem::path locales = dir.mkdir("locales");
    dir.write("locales/de/LC_MESSAGES/messages.po", "");
    const PybabelRepair repair =
        PybabelRepair::before_run(PybabelCommand::Extract, locales, std::nullopt, std::nullopt);
    const std::filesystem::path mo = dir.write("locales/de/LC_MESSAGES/messages.mo", "");
    const std::filesystem::path temporary = dir.write("locales/de/LC_MESSAGES/tmpmessages.po", "");
    repair.after_unfinished_run();
    EXPECT_TRUE(std::filesystem::exists(mo));
    EXPECT_TRUE(std::filesystem::exists(temporary));
}

}  // namespace
}  // namespace vorlane
