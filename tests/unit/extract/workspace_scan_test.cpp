// The workspace source scan over a fixture project.
#include "extract/workspace_scan.h"
#include "test_support/temp_dir.h"
#include "util/uri.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vorlane {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kDefaultExtensions = {".html", ".jinja2", ".j2"};

// A copy of the fixture project with what git cannot hold: a ".git"
// directory and symbolic links to a source file and to a directory.
class WorkspaceScan : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(fs::path(VORLANE_FIXTURES) / "jinja" / "workspace", root(), fs::copy_options::recursive);
        dir_.write("workspace/.git/hook.py", "_('in .git')\n");
        fs::create_symlink(root() / "app" / "views.py", root() / "linked.py");
        fs::create_directory_symlink(root() / "app" / "templates", root() / "linked_templates");
    }

    fs::path root() const { return dir_.path() / "workspace"; }

    // Relative path and msgids of each SourceFile, sorted by path (the walk
    // order is the file system's).
    std::vector<std::string> scan(const std::vector<std::string>& extensions = kDefaultExtensions,
                                  const std::set<std::string>& open = {}, const fs::path& from = {}) const {
        const fs::path start = from.empty() ? root() : from;
        std::vector<std::string> lines;
        for (const SourceFile& file : scan_workspace_sources(start, extensions, {}, open)) {
            const auto path = uri_to_path(file.uri);
            std::string line = path ? fs::relative(*path, root()).string() : "<bad uri> " + file.uri;
            for (const auto& call : file.calls) line += " " + call.msgid.value_or("<none>");
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::string uri_of(const fs::path& relative) const { return *path_to_uri(root() / relative); }

    TempDir dir_;
};

TEST_F(WorkspaceScan, FindsSourcesAndSkipsTheRest) {
    // Not listed: files without calls, upper-case extensions, ".txt", the
    // non-UTF-8 template, everything below skipped directories at any depth,
    // and both symbolic links.
    EXPECT_EQ(scan(), (std::vector<std::string>{
                          "app/open.py open on disk",
                          "app/templates/block.jinja2 Block",
                          "app/templates/page.html page",
                          "app/views.py views",
                          "pkg/deep/er/model.py one",
                      }));
}

TEST_F(WorkspaceScan, ExtensionRules) {
    // Undotted and multiply dotted entries; a dots-only entry takes files
    // without an extension, such as a file named like a skipped directory.
    EXPECT_EQ(scan({"txt", "...jinja2", "."}), (std::vector<std::string>{
                                                   "app/open.py open on disk",
                                                   "app/templates/block.jinja2 Block",
                                                   "app/templates/mail.txt mail",
                                                   "app/views.py views",
                                                   "pkg/deep/er/model.py one",
                                                   "pkg/venv file named venv",
                                               }));
}

TEST_F(WorkspaceScan, OpenDocumentsAreSkipped) {
    const std::vector<std::string> without_open = {
        "app/templates/block.jinja2 Block",
        "app/templates/page.html page",
        "app/views.py views",
        "pkg/deep/er/model.py one",
    };
    EXPECT_EQ(scan(kDefaultExtensions, {uri_of("app/open.py")}), without_open);
    // The same file under a URI spelled differently is still the open document.
    std::string encoded = uri_of("app/open.py");
    encoded.replace(encoded.find("open.py"), 7, "op%65n.py");
    EXPECT_EQ(scan(kDefaultExtensions, {encoded}), without_open);
    const std::string localhost = "file://localhost" + uri_of("app/open.py").substr(7);
    EXPECT_EQ(scan(kDefaultExtensions, {localhost}), without_open);
}

TEST_F(WorkspaceScan, SkippedRootYieldsNothing) {
    EXPECT_TRUE(scan(kDefaultExtensions, {}, root() / "app" / "venv").empty());
    EXPECT_TRUE(scan(kDefaultExtensions, {}, root() / "app" / ".venv" / "").empty());
    EXPECT_EQ(scan(kDefaultExtensions, {}, root() / "pkg" / "deep"),
              (std::vector<std::string>{"pkg/deep/er/model.py one"}));
}

TEST(WorkspaceScanFilter, SkippedDirectoryNames) {
    for (const char* name : {".git", "venv", ".venv", "target", "__pycache__", ".mypy_cache", ".pytest_cache"}) {
        EXPECT_TRUE(skip_workspace_dir(fs::path("/p/x") / name)) << name;
        EXPECT_TRUE(skip_workspace_dir(fs::path("/p/x") / name / "")) << name;
    }
    for (const char* name : {"Target", "venv2", ".git2", "src", "node_modules", "\xff"}) {
        EXPECT_FALSE(skip_workspace_dir(fs::path("/p/x") / name)) << name;
    }
}

}  // namespace
}  // namespace vorlane
