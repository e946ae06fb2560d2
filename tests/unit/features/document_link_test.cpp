#include "features/document_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/temp_dir.h"
#include "util/uri.h"

namespace vorlane {
namespace {

TEST(DocumentLinks, ResolvesNextToCatalogThenUnderRoot) {
    TempDir root;
    root.write("locale/de/LC_MESSAGES/near.py", "");
    root.write("app/views.py", "");
    root.write("dir with space/x.py", "");
    std::filesystem::create_directories(root.path() / "pkg");
    const std::filesystem::path catalog_dir = root.path() / "locale/de/LC_MESSAGES";
    const std::string abs = (root.path() / "app/views.py").string();
    const auto uri = [&](const std::string& rel) { return *path_to_uri(root.path() / rel); };

    const std::string text =
        "#: near.py:3 app/views.py:12\n"  // 0: next to the catalog, then under the root
        "  #:app/views.py:+7\ttwo.py:1\n"  // 1: indented, no blank, tab, a missing file
        "#: " +
        abs +
        ":4 pkg:2\n"  // 2: an absolute path; a directory
        "#: app/views.py:0 app/views.py:x app/views.py: app/views.py:-1 app/views.py :5 "
        "app/views.py:99999999999 app/views.py\n"  // 3: all malformed
        "#: ../../../app/views.py:1 dir with space/x.py:1\n"  // 4: "..", a path with a space
        "#, fuzzy\n#. app/views.py:1\n#~ msgid \"app/views.py:1\"\r"  // 5-7: not references
        "#: app/views.py:1\r\n";  // 8: after a lone CR
    const std::vector<DocumentLinkTarget> links = document_links(text, catalog_dir, root.path());
    EXPECT_EQ(
        links,
        (std::vector<DocumentLinkTarget>{
            {{{0, 3}, {0, 12}}, uri("locale/de/LC_MESSAGES/near.py")},
            {{{0, 13}, {0, 28}}, uri("app/views.py")},
            {{{1, 4}, {1, 19}}, uri("app/views.py")},
            {{{2, 3}, {2, static_cast<std::uint32_t>(3 + abs.size() + 2)}}, uri("app/views.py")},
            {{{2, static_cast<std::uint32_t>(3 + abs.size() + 3)}, {2, static_cast<std::uint32_t>(3 + abs.size() + 8)}},
             uri("pkg")},
            {{{4, 3}, {4, 26}}, uri("app/views.py")},
            {{{8, 3}, {8, 17}}, uri("app/views.py")},
        }));
    // Without a root only what lies next to the catalog resolves.
    EXPECT_EQ(document_links(text, catalog_dir, std::nullopt).size(), 3u);
    EXPECT_TRUE(document_links("msgid \"x\"\n", catalog_dir, root.path()).empty());
}

}  // namespace
}  // namespace vorlane
