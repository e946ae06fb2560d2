#include "server/handlers/document_sync.h"

#include <gtest/gtest.h>

#include "catalog/loader.h"
#include "server/lint.h"
#include "server/open_documents.h"
#include "server/server_fixture.h"
#include "test_support/temp_dir.h"
#include "util/uri.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using testing::SentMessage;
using testing::TestServer;

constexpr const char* kCatalog =
    "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
    "# noqa\n#, fuzzy\nmsgid \"Bye\"\nmsgstr \"Tschau\"\n";

std::vector<std::string> codes_of(const std::vector<Diagnostic>& diagnostics) {
    std::vector<std::string> codes;
    for (const Diagnostic& d : diagnostics) codes.push_back(d.code_text() ? *d.code_text() : "");
    return codes;
}

std::vector<nlohmann::json> publishes(const std::vector<SentMessage>& sent) {
    std::vector<nlohmann::json> found;
    for (const SentMessage& m : sent) {
        if (m.method == "textDocument/publishDiagnostics") found.push_back(m.params);
    }
    return found;
}

TEST(LintOpenDocument, SourceAndCatalogPipelines) {
    TempDir root;
    const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
    const CatalogIndex index = CatalogIndex::build(load_catalog_file(po, "de", "messages").value());
    const std::string po_uri = *path_to_uri(po);
    Config config;
    struct Case {
        std::string name;
        std::string uri;
        std::string text;
        std::vector<std::string> select;
        std::vector<std::string> codes;
    };
    const std::vector<Case> cases = {
        {"source call unknown to the catalogs", "file:///p/app.py", "_(\"Nope\")\n", {"all"}, {"msg/unknown-id"}},
        {"noqa silences a source line", "file:///p/app.py", "_(\"Nope\")  # noqa\n", {"all"}, {}},
        {"catalog findings come from the index, not the text", po_uri, "garbage", {"all"}, {"po/fuzzy"}},
        {"noqa has no effect in a catalog", po_uri, kCatalog, {"all"}, {"po/fuzzy"}},
        {"ALL in upper case selects nothing", "file:///p/app.py", "_(\"Nope\")\n", {"ALL"}, {}},
        {"a listed code survives", "file:///p/app.py", "_(\"Nope\")\n", {"ALL", "msg/unknown-id"}, {"msg/unknown-id"}},
        {"a configuration file finds nothing", "file:///p/pyproject.toml", "[tool.x]\na = \"_('x')\"\n", {"all"}, {}},
        {"a catalog the index does not know", "file:///p/other.po", kCatalog, {"all"}, {}},
    };
    for (const Case& c : cases) {
        config.diagnostics.select = c.select;
        EXPECT_EQ(codes_of(lint_open_document(c.uri, c.text, document_kind(c.uri), config, index)), c.codes) << c.name;
    }
}

TEST(DocumentSync, NotificationsOnOneServer) {
    TempDir root;
    const fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
    const std::string po_uri = *path_to_uri(po);
    const std::string py_uri = "file:///p/app.py";
    TestServer t;
    t.state.index.replace(CatalogIndex::build(load_catalog_file(po, "de", "messages").value()));
    testing::TriggerProbe probe(t.state);

    // Opening a catalog publishes what the index holds for it; no rebuild.
    did_open_work(t.server, {po_uri, kCatalog, 1});
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"][0]["code"], "po/fuzzy");
    EXPECT_FALSE(probe.pending());

    // Changing it publishes nothing and fires once, whatever the number of changes.
    const std::size_t before = t.channel->sent().size();
    did_change_work(t.server, {po_uri, 2, {{Range{{0, 0}, {0, 0}}, "#"}, {Range{{0, 0}, {0, 1}}, ""}}}, false);
    EXPECT_EQ(t.channel->sent().size(), before);
    EXPECT_TRUE(probe.pending());
    EXPECT_FALSE(probe.pending());

    // A source: open, save with new text, save without text.
    did_open_work(t.server, {py_uri, "_(\"Bye\")\n", 1});
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"].size(), 0u);
    did_save_work(t.server, {py_uri, std::string("_(\"Nope\")\n")});
    EXPECT_EQ(t.state.open_documents.get(py_uri)->text.text(), "_(\"Nope\")\n");
    EXPECT_EQ(t.state.open_documents.get(py_uri)->version, 1);
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"][0]["code"], "msg/unknown-id");
    did_save_work(t.server, {py_uri, std::nullopt});
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"][0]["code"], "msg/unknown-id");
    EXPECT_FALSE(publishes(t.channel->sent()).back().contains("version"));

    // didSave of a document never opened publishes nothing.
    const std::size_t sent_before_save = t.channel->sent().size();
    did_save_work(t.server, {"file:///p/never.py", std::string("_(\"x\")")});
    EXPECT_EQ(t.channel->sent().size(), sent_before_save);
    EXPECT_FALSE(t.state.open_documents.contains("file:///p/never.py"));

    // Closing publishes nothing; a catalog's close fires.
    document_lock(t.state, py_uri);
    did_close_work(t.server, {py_uri});
    did_close_work(t.server, {po_uri});
    EXPECT_EQ(t.channel->sent().size(), sent_before_save);
    EXPECT_FALSE(t.state.open_documents.contains(py_uri));
    EXPECT_FALSE(t.state.document_locks.contains(py_uri));
    EXPECT_TRUE(probe.pending());
}

TEST(OpenDocuments, PathQueriesCompareComponents) {
    TestServer t;
    t.state.open_documents.insert_or_assign("file:///p/locales//de/LC_MESSAGES/messages.po",
                                            OpenDocument{TextBuffer("po text"), 1});
    t.state.open_documents.insert_or_assign("untitled:Untitled-1", OpenDocument{TextBuffer("x"), 1});
    t.state.open_documents.insert_or_assign("file:///p/app.py", OpenDocument{TextBuffer("source"), 1});
    EXPECT_TRUE(is_open_document_path(t.state, "/p/locales/de/LC_MESSAGES/messages.po"));
    EXPECT_FALSE(is_open_document_path(t.state, "/p/locales/DE/LC_MESSAGES/messages.po"));
    EXPECT_EQ(open_text_for_path(t.state, "/p/./locales/de/LC_MESSAGES/messages.po"), "po text");
    auto sources = open_source_texts(t.state);
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::pair<std::string, std::string>>{{"file:///p/app.py", "source"},
                                                                         {"untitled:Untitled-1", "x"}}));
}

}  // namespace
}  // namespace vorlane
