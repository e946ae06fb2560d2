#include "analysis/project_analysis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "concurrency/work_pool.h"
#include "test_support/temp_dir.h"
#include "util/uri.h"

namespace vorlane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view kHeader = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// What the hooks saw, in the order they saw it.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> events;
    void add(std::string event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(event));
    }
};

class ProjectAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::canonical(dir_.path());
        // "Used" is translated in both locales; "Stale" is called nowhere;
        // the French catalog has a fuzzy entry.
        de_ = dir_.write(
            "locales/de/LC_MESSAGES/messages.po",
            std::string(kHeader) + "msgid \"Used\"\nmsgstr \"Benutzt\"\n\nmsgid \"Stale\"\nmsgstr \"Alt\"\n");
        fr_ = dir_.write("locales/fr/LC_MESSAGES/messages.po",
                         std::string(kHeader) + "#, fuzzy\nmsgid \"Used\"\nmsgstr \"Utilise\"\n");
        broken_ = dir_.write("locales/it/LC_MESSAGES/messages.po", "msgid \"unterminated\n");
        dir_.write("app/views.py", "from gettext import gettext as _\n_(\"Used\")\n_(\"Missing\")\n");
        pool_ = std::make_shared<WorkPool>(4);
    }

    ProjectAnalysisInput input(std::vector<std::filesystem::path> catalogs) {
        ProjectAnalysisInput in;
        in.catalog_paths = std::move(catalogs);
        in.scan = std::make_shared<SourceScan>(root_, Config{}, pool_);
        return in;
    }

    TempDir dir_;
    std::filesystem::path root_, de_, fr_, broken_;
    std::shared_ptr<WorkPool> pool_;
};

// Every listed file is delivered once, after the project findings, with its
// URI and place in the list; a catalog that does not load is a failure in
// list order, told before any finding, and it and a path outside the catalog
// layout are still delivered (with nothing found, which clears what an editor
// showed); sources get their rules.
TEST_F(ProjectAnalysisTest, DeliversProjectFindingsBeforeAnyCatalog) {
    ProjectAnalysisInput in = input({broken_, de_, root_ / "not-a-catalog.txt", fr_});
    in.source_rules = true;
    Seen seen;
    std::vector<std::string> project_uris;
    std::vector<std::string> source_codes;
    ProjectAnalysisHooks hooks;
    hooks.on_project = [&](std::vector<DocumentDiagnostics> documents) {
        for (const DocumentDiagnostics& document : documents) {
            EXPECT_EQ(document.path, uri_to_path(document.uri));
            project_uris.push_back(document.uri);
        }
        seen.add("project");
    };
    hooks.on_load_failures = [&](const std::vector<CatalogLoadFailure>& failures) {
        seen.add("failures " + std::to_string(failures.size()));
    };
    hooks.on_catalog = [&](std::size_t catalog, const std::string& uri, std::vector<Diagnostic> found) {
        EXPECT_EQ(uri, path_to_uri(in.catalog_paths[catalog]));
        seen.add("catalog " + std::to_string(catalog) + (found.empty() ? " clean" : " findings"));
    };
    hooks.on_source = [&](std::size_t, const ScannedSource& source, std::vector<Diagnostic> found) {
        EXPECT_EQ(source.path.filename(), "views.py");
        for (const Diagnostic& diagnostic : found) source_codes.push_back(*diagnostic.code_text());
    };
    const ProjectAnalysisResult result = analyse_project(*pool_, in, hooks);

    ASSERT_EQ(result.catalog_failures.size(), 1u);
    EXPECT_EQ(result.catalog_failures[0].catalog, 0u);
    EXPECT_EQ(result.catalog_failures[0].error, (CatalogLoadError{broken_.string(), 1, "unterminated string"}));
    EXPECT_EQ(result.entry_count, 5u);  // two headers, three messages
    EXPECT_THAT(result.catalogs_as_read, IsEmpty());
    ASSERT_EQ(seen.events.size(), 6u);
    EXPECT_EQ(seen.events[0], "failures 1");
    EXPECT_EQ(seen.events[1], "project");
    std::vector<std::string> catalogs(seen.events.begin() + 2, seen.events.end());
    std::sort(catalogs.begin(), catalogs.end());
    EXPECT_THAT(catalogs, ElementsAre("catalog 0 clean", "catalog 1 clean", "catalog 2 clean", "catalog 3 findings"));
    EXPECT_THAT(project_uris, ElementsAre(*path_to_uri(de_)));  // "Stale" is unused
    EXPECT_THAT(source_codes, ElementsAre("msg/unknown-id"));
}

// The hooks the server uses: it takes the index, chooses the calls the
// project rules see and leaves out catalogs; the bytes of loaded files are
// kept when asked for, and editor text replaces a file's. Editor text that
// does not load leaves the file's entries in the index, and is the failure
// reported for that catalog.
TEST_F(ProjectAnalysisTest, HooksReplaceTheIndexTheCallsAndTheCatalogs) {
    ProjectAnalysisInput in = input({de_, fr_});
    in.keep_catalogs_as_read = true;
    in.editor_text = [&](const std::filesystem::path& path) -> std::optional<std::string> {
        if (path == de_) return std::string(kHeader) + "msgid \"Used\"\nmsgstr \"Benutzt\n";  // line 6
        if (path != fr_) return std::nullopt;
        return std::string(kHeader) + "msgid \"Used\"\nmsgstr \"Utilise\"\n";  // no longer fuzzy
    };
    CatalogIndex installed;
    std::size_t installed_entries = 0;
    std::vector<std::string> delivered;
    std::size_t project_documents = 99;
    ProjectAnalysisHooks hooks;
    hooks.install_index = [&](CatalogIndex index, std::size_t entry_count) -> const CatalogIndex& {
        installed = std::move(index);
        installed_entries = entry_count;
        return installed;
    };
    // No calls at all: "Used" and "Stale" are both unused.
    hooks.project_calls = [](const std::vector<ScannedSource>& sources) {
        EXPECT_EQ(sources.size(), 1u);
        return std::vector<ExtractedCall>{};
    };
    hooks.wants_catalog = [&](std::size_t catalog, const std::string&) { return catalog == 1; };
    hooks.on_project = [&](std::vector<DocumentDiagnostics> documents) { project_documents = documents.size(); };
    hooks.on_catalog = [&](std::size_t, const std::string& uri, std::vector<Diagnostic> found) {
        EXPECT_THAT(found, IsEmpty());
        delivered.push_back(uri);
    };
    const ProjectAnalysisResult result = analyse_project(*pool_, in, hooks);

    ASSERT_EQ(result.catalog_failures.size(), 1u);
    EXPECT_EQ(result.catalog_failures[0].catalog, 0u);
    EXPECT_EQ(result.catalog_failures[0].error, (CatalogLoadError{de_.string(), 6, "unterminated string"}));
    EXPECT_EQ(installed.get(CatalogKey{"Stale", std::nullopt}).size(), 1u);  // the file's entries
    EXPECT_EQ(installed_entries, 5u);
    EXPECT_EQ(installed.get(CatalogKey{"Used", std::nullopt}).size(), 2u);
    EXPECT_EQ(project_documents, 2u);
    EXPECT_THAT(delivered, ElementsAre(*path_to_uri(fr_)));
    // Only the file loaded from disk is kept as read.
    ASSERT_EQ(result.catalogs_as_read.size(), 1u);
    EXPECT_EQ(result.catalogs_as_read.begin()->first, PathKey(de_));
}

// Catalogs loaded ahead report their failures as the analysis's own loads do.
TEST_F(ProjectAnalysisTest, CatalogsLoadedAheadReportTheirFailures) {
    ProjectAnalysisInput in = input({de_, broken_});
    in.preload = std::make_shared<CatalogPreload>(in.catalog_paths, CatalogTextLookup{}, pool_);
    std::vector<std::size_t> told;
    ProjectAnalysisHooks hooks;
    hooks.on_load_failures = [&](const std::vector<CatalogLoadFailure>& failures) {
        for (const CatalogLoadFailure& failure : failures) told.push_back(failure.catalog);
    };
    const ProjectAnalysisResult result = analyse_project(*pool_, in, hooks);
    EXPECT_THAT(told, ElementsAre(1u));
    ASSERT_EQ(result.catalog_failures.size(), 1u);
    EXPECT_EQ(result.catalog_failures[0].error, (CatalogLoadError{broken_.string(), 1, "unterminated string"}));
    EXPECT_EQ(result.entry_count, 3u);
}

TEST_F(ProjectAnalysisTest, NoCatalogsAndNoScanStillRunTheProjectRules) {
    ProjectAnalysisInput in;
    bool project_seen = false;
    ProjectAnalysisHooks hooks;
    hooks.on_project = [&](std::vector<DocumentDiagnostics> documents) {
        EXPECT_THAT(documents, IsEmpty());
        project_seen = true;
    };
    const ProjectAnalysisResult result = analyse_project(*pool_, in, hooks);
    EXPECT_TRUE(project_seen);
    EXPECT_EQ(result.entry_count, 0u);
    EXPECT_THAT(result.catalog_failures, IsEmpty());
}

}  // namespace
}  // namespace vorlane
