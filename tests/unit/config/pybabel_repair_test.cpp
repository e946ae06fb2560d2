#include "config/pybabel_repair.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "test_support/file_bytes.h"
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

TEST(PybabelRepair, WithoutCopiesACutOffMoFileIsRemovedAndAnUntouchedOneStays) {
    TempDir dir;
    const std::filesystem::path locales = dir.mkdir("locales");
    // Nowhere to keep copies: neither the temporary directory nor the
    // locale directory can be written (the catalogs' own directories can).
    const ScopedTmpdir tmpdir(dir.mkdir("tmp"));
    auto mo = [&](const std::string& locale) { return locales / locale / "LC_MESSAGES/messages.mo"; };
    for (const char* locale : {"de", "fr", "es"}) {
        dir.write(std::filesystem::path("locales") / locale / "LC_MESSAGES/messages.po", "");
        overwrite(mo(locale), mo_bytes_translating("old"));
    }
    const std::string broken = mo_bytes_translating("old").substr(0, 20);
    overwrite(mo("es"), broken);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(locales)) {
        ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
    }
    ::chmod(locales.c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);

    EXPECT_TRUE(run_unprivileged([&] {
        const PybabelRepair repair =
            PybabelRepair::before_run(PybabelCommand::Compile, locales, std::nullopt, std::nullopt);
        overwrite(mo("de"), "");  // cut off
        overwrite(mo("fr"), mo_bytes_translating("new"));  // finished
        repair.after_unfinished_run();
        return !std::filesystem::exists(mo("de")) && slurp(mo("fr")) == mo_bytes_translating("new") &&
               slurp(mo("es")) == broken;  // untouched, however it looks
    }));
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
