/*
 * Tests catalog discovery. catalog_locale_domain takes a locale and domain from a path;
 * discover_catalogs walks given directories; scan_workspace_catalogs walks a workspace, collecting
 * catalogs and counting source files that contain a gettext marker. list_workspace_catalogs and
 * catalogs_directly_in list the catalogs of a whole workspace or of a single folder. The tests
 * build real trees, including symbolic links, in a TempDir.
 */
#include "catalog/discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;

// Makes paths relative to the temporary root and sorts them, so a comparison ignores both the root
// and the walk order.
std::vector<std::string> relative_sorted(const std::vector<fs::path>& paths, const fs::path& base) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.lexically_relative(base).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CatalogDiscovery, CatalogLocaleDomainTable) {
    // A .po file must sit directly in a directory named exactly LC_MESSAGES, whose parent gives
    // the locale; a .pot file anywhere gives an empty locale. Extension and directory case must
    // match, the stem must not be empty, and the paths with escaped bytes give nothing. A locale
    // of "." or "..", or no locale component at all, also gives nothing.
    const std::vector<std::pair<const char*, std::optional<LocaleDomain>>> cases = {
        {"locales/de/LC_MESSAGES/messages.po", LocaleDomain{"de", "messages"}},
        {"/abs/pt_BR/LC_MESSAGES/app.po", LocaleDomain{"pt_BR", "app"}},
        {"anywhere/messages.pot", LocaleDomain{"", "messages"}},
        {"messages.pot", LocaleDomain{"", "messages"}},
        {"locales/de/messages.po", std::nullopt},
        {"locales/de/lc_messages/messages.po", std::nullopt},
        {"LC_MESSAGES/messages.po", std::nullopt},
        {"de/LC_MESSAGES/messages.PO", std::nullopt},
        {"de/LC_MESSAGES/messages.po.bak", std::nullopt},
        {"de/LC_MESSAGES/.po", std::nullopt},
        {"de/LC_MESSAGES/messages", std::nullopt},
        {"de/LC_MESSAGES/bad\xff.po", std::nullopt},
        {"b\xe4"
         "d/LC_MESSAGES/m.po",
         std::nullopt},
        {"de/LC_MESSAGES/m.p\xf6t", std::nullopt},
        // "." components and repeated separators name no directory.
        {"de/./LC_MESSAGES/m.po", LocaleDomain{"de", "m"}},
        {"de/LC_MESSAGES/./m.po", LocaleDomain{"de", "m"}},
        {"de//LC_MESSAGES//m.po", LocaleDomain{"de", "m"}},
        {"./LC_MESSAGES/m.po", std::nullopt},
        {"../LC_MESSAGES/m.po", std::nullopt},
        {"/LC_MESSAGES/m.po", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(catalog_locale_domain(path), expected) << path;
}

TEST(CatalogDiscovery, DiscoverCatalogsWalksEachDirectoryWithoutLinks) {
    TempDir dir;
    dir.write("locales/de/LC_MESSAGES/m.po", "");
    dir.write("locales/m.pot", "");
    dir.write("locales/de/LC_MESSAGES/m.po.bak", "");
    dir.write("locales/de/LC_MESSAGES/M.PO", "");
    dir.write("outside/fr/LC_MESSAGES/x.po", "");
    // Links inside the walked tree, one to a directory and one to a file, are set up here; neither
    // may appear in the results.
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "locales/linked");
    fs::create_symlink(dir.path() / "outside/fr/LC_MESSAGES/x.po", dir.path() / "locales/link.po");

    // "missing" adds nothing and does not fail the walk. "locales/de" lies inside "locales", so
    // its m.po is found twice: results are not de-duplicated.
    auto found = discover_catalogs({dir.path() / "locales", dir.path() / "missing", dir.path() / "locales/de"});
    EXPECT_EQ(
        relative_sorted(found, dir.path()),
        (std::vector<std::string>{"locales/de/LC_MESSAGES/m.po", "locales/de/LC_MESSAGES/m.po", "locales/m.pot"}));
    // Directory after directory: the second directory's files come last.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.back(), dir.path() / "locales/de/LC_MESSAGES/m.po");

    // A start directory that is itself a link is followed.
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "start-link");
    auto via_link = discover_catalogs({dir.path() / "start-link"});
    ASSERT_EQ(via_link.size(), 1u);
    // Both sides are compared in normal form, so only their components must agree.
    EXPECT_EQ(via_link[0].lexically_normal(), (dir.path() / "start-link/fr/LC_MESSAGES/x.po").lexically_normal());
}

TEST(CatalogDiscovery, WorkspaceScanCollectsCatalogsAndCountsSources) {
    TempDir dir;
    dir.write("app/both.py", "from gettext import gettext as _\n_(\"x\")\n");
    dir.write("app/plain.py", "print('nothing')\n");
    dir.write("app/page.html", "{% trans %}Hi{% endtrans %}");
    dir.write("app/page.jinja2", "{{ gettext('x') }}");
    dir.write("app/Page.HTML", "{{ gettext('x') }}");  // case must agree
    dir.write("app/latin1.py", "_(\"\xe4\")");  // not UTF-8: not counted
    dir.write("app/notes.txt", "gettext");
    dir.write("app/README", "gettext");  // no extension
    dir.write(".git/locales/de/LC_MESSAGES/m.po", "msgid \"gettext\"");
    dir.write("venv/x.pot", "");

    std::vector<std::string_view> markers(GETTEXT_MARKERS.begin(), GETTEXT_MARKERS.end());
    // Leading dots in an extension do not matter: both lists count the same files.
    for (const std::vector<std::string>& extensions :
         {std::vector<std::string>{".html", "jinja2"}, std::vector<std::string>{"..html", ".jinja2"}}) {
        auto scan = scan_workspace_catalogs(dir.path(), markers, extensions);
        // Three files count: both.py, page.html and page.jinja2. plain.py has no marker, Page.HTML
        // differs in case, latin1.py is not UTF-8, and notes.txt and README have extensions that
        // are not listed.
        EXPECT_EQ(scan.source_files, 3u);
        // Catalogs are collected under .git and venv too, whatever their content; the .git .po
        // file that holds marker text is not counted as a source file.
        EXPECT_EQ(relative_sorted(scan.catalog_paths, dir.path()),
                  (std::vector<std::string>{".git/locales/de/LC_MESSAGES/m.po", "venv/x.pot"}));
    }
    // An extension made only of dots matches files without one.
    EXPECT_EQ(scan_workspace_catalogs(dir.path(), markers, std::vector<std::string>{"."}).source_files, 2u);
    // Without markers nothing counts.
    EXPECT_EQ(scan_workspace_catalogs(dir.path(), {}, std::vector<std::string>{".html"}).source_files, 0u);
    // An empty marker counts no file, even though .py files are still scanned.
    std::vector<std::string_view> empty_marker{""};
    EXPECT_EQ(scan_workspace_catalogs(dir.path(), empty_marker, std::vector<std::string>{}).source_files, 0u);
}

// The rescan's walk lists what the start-up's scan lists, in the same order;
// a folder's own catalogs are those right in it.
TEST(CatalogDiscovery, TheCatalogListOfTheWorkspaceScanAndOfOneFolder) {
    TempDir dir;
    dir.write("locales/de/LC_MESSAGES/messages.po", "");
    dir.write("locales/messages.pot", "");
    dir.write("locales/de/LC_MESSAGES/messages.mo", "");
    dir.write("babel/messages.pot", "");
    dir.write("babel/deeper/admin.pot", "");
    dir.mkdir("babel/folder.po");  // a directory
    dir.write("app/views.py", "_(\"x\")\n");
    // The file link linked.pot and the directory link "linked" are not expected in the list.
    fs::create_symlink(dir.path() / "babel/messages.pot", dir.path() / "babel/linked.pot");
    fs::create_directory_symlink(dir.path() / "locales", dir.path() / "linked");

    const std::vector<std::string_view> markers(GETTEXT_MARKERS.begin(), GETTEXT_MARKERS.end());
    const std::vector<fs::path> listed = list_workspace_catalogs(dir.path());
    // The list must equal the scan's catalog_paths element by element, order included. A .mo file
    // and the directory named folder.po are not catalogs.
    EXPECT_EQ(listed, scan_workspace_catalogs(dir.path(), markers, std::vector<std::string>{}).catalog_paths);
    EXPECT_EQ(relative_sorted(listed, dir.path()),
              (std::vector<std::string>{"babel/deeper/admin.pot", "babel/messages.pot",
                                        "locales/de/LC_MESSAGES/messages.po", "locales/messages.pot"}));
    // Only babel/messages.pot is expected: the deeper admin.pot, the link linked.pot and the
    // directory folder.po are all excluded.
    EXPECT_EQ(relative_sorted(catalogs_directly_in(dir.path() / "babel"), dir.path()),
              std::vector<std::string>{"babel/messages.pot"});
    // A missing folder gives an empty list, not a failure.
    EXPECT_TRUE(catalogs_directly_in(dir.path() / "missing").empty());
}

}  // namespace
}  // namespace vorlane
