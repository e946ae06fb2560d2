#include "server/handlers/document_sync.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <thread>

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

// Returns once every lint queued for `uri` so far has run: a marker posted to
// the document's lint queue runs after them.
void wait_for_queued_lints(TestServer& t, const std::string& uri) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    t.state.open_documents.get(uri)->lints->post([done] { done->set_value(); });
    ran.wait();
}

std::vector<nlohmann::json> publishes(const std::vector<SentMessage>& sent) {
    std::vector<nlohmann::json> found;
    for (const SentMessage& m : sent) {
        if (m.method == "textDocument/publishDiagnostics") found.push_back(m.params);
    }
    return found;
}

// A server whose index holds kCatalog, written as the de catalog of a
// temporary project; its tasks run inline.
struct IndexedCatalog {
    TempDir root;
    fs::path po = root.write("locales/de/LC_MESSAGES/messages.po", kCatalog);
    std::string po_uri = *path_to_uri(po);
    TestServer t = TestServer::inline_tasks();

    IndexedCatalog() { t.state.index.replace(CatalogIndex::build(load_catalog_file(po, "de", "messages").value())); }
};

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
        {"catalog findings come from the index, not the text",
         po_uri,
         "msgid \"\"\nmsgstr \"X\"\n",
         {"all"},
         {"po/fuzzy"}},
        // The fault of a text that does not load replaces the findings, and
        // no filter hides it (it has no code).
        {"a catalog text that does not load", po_uri, "garbage", {"all"}, {""}},
        {"nothing selected", po_uri, "garbage", {}, {""}},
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
    IndexedCatalog fixture;
    const std::string& po_uri = fixture.po_uri;
    TestServer& t = fixture.t;
    const std::string py_uri = "file:///p/app.py";
    t.state.catalogs_indexed = true;  // as the rebuild that swaps an index in
    testing::TriggerProbe probe(t.state);

    // Opening a catalog publishes what the index holds for it; no rebuild.
    on_did_open(t.server, {po_uri, kCatalog, 1});
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"][0]["code"], "po/fuzzy");
    EXPECT_FALSE(probe.pending());

    // Changing it publishes nothing and fires once, whatever the number of changes.
    const std::size_t before = t.channel->sent().size();
    on_did_change(t.server, {po_uri, 2, {{Range{{0, 0}, {0, 0}}, "#"}, {Range{{0, 0}, {0, 1}}, ""}}});
    EXPECT_EQ(t.channel->sent().size(), before);
    EXPECT_TRUE(probe.pending());
    EXPECT_FALSE(probe.pending());

    // A source: open, save with new text, save without text.
    on_did_open(t.server, {py_uri, "_(\"Bye\")\n", 1});
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"].size(), 0u);
    on_did_save(t.server, {py_uri, std::string("_(\"Nope\")\n")});
    EXPECT_EQ(t.state.open_documents.get(py_uri)->snapshot->text().text(), "_(\"Nope\")\n");
    EXPECT_EQ(t.state.open_documents.get(py_uri)->version, 1);
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"][0]["code"], "msg/unknown-id");
    on_did_save(t.server, {py_uri, std::nullopt});
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"][0]["code"], "msg/unknown-id");
    EXPECT_FALSE(publishes(t.channel->sent()).back().contains("version"));

    // didSave of a document never opened publishes nothing; didChange of one
    // publishes an empty list.
    const std::size_t sent_before_save = t.channel->sent().size();
    on_did_save(t.server, {"file:///p/never.py", std::string("_(\"x\")")});
    EXPECT_EQ(t.channel->sent().size(), sent_before_save);
    EXPECT_FALSE(t.state.open_documents.contains("file:///p/never.py"));
    on_did_change(t.server, {"file:///p/never.py", 2, {{std::nullopt, "_(\"x\")"}}});
    ASSERT_EQ(t.channel->sent().size(), sent_before_save + 1);
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"].size(), 0u);
    EXPECT_FALSE(t.state.open_documents.contains("file:///p/never.py"));

    // Closing publishes nothing; a catalog's close fires.
    on_did_close(t.server, {py_uri});
    on_did_close(t.server, {po_uri});
    EXPECT_EQ(t.channel->sent().size(), sent_before_save + 1);
    EXPECT_FALSE(t.state.open_documents.contains(py_uri));
    EXPECT_TRUE(probe.pending());
}

// `_("<text>")` on one line; each change appends one character to the msgid.
DidChangeParams append_to_msgid(const std::string& uri, std::int32_t version, std::uint32_t column, char c) {
    return {uri, version, {{Range{{0, column}, {0, column}}, std::string(1, c)}}};
}

std::string unknown_id_message(const nlohmann::json& publish) {
    if (publish["diagnostics"].empty()) return "";
    return publish["diagnostics"][0]["message"].get<std::string>();
}

// A catalog whose editor text does not load shows that fault as soon as it
// is opened; one the last rebuild could not load asks for a rebuild when
// opened, since the index has no entries from the text it now has.
TEST(DocumentSync, OpeningACatalogThatCannotBeLoaded) {
    IndexedCatalog fixture;
    const fs::path& po = fixture.po;
    const std::string& po_uri = fixture.po_uri;
    TestServer& t = fixture.t;
    testing::TriggerProbe probe(t.state);

    on_did_open(t.server, {po_uri, "msgid \"\"\nmsgstr \"X\"\n\nmsgid \"a\nmsgstr \"\"\n", 1});
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"], nlohmann::json::parse(R"([{
        "range": {"start": {"line": 3, "character": 0}, "end": {"line": 3, "character": 0}},
        "severity": 1, "source": "vorlane", "message": "line 4: unterminated string"}])"));
    EXPECT_FALSE(probe.pending());

    t.state.unloadable_catalogs.replace({{PathKey(po), CatalogLoadError{po.string(), 2, "unterminated string"}}});
    on_did_open(t.server, {po_uri, kCatalog, 2});
    EXPECT_EQ(publishes(t.channel->sent()).back()["diagnostics"][0]["code"], "po/fuzzy");
    EXPECT_TRUE(probe.pending());
}

// With no thread to be had, every task runs on the dispatcher: slow, but no
// change is lost and every publish matches the text it follows.
TEST(DocumentSync, NoChangeIsLostWhenThreadsAreRefused) {
    TestServer t = TestServer::inline_tasks();
    t.state.catalogs_indexed = true;
    const std::string uri = "file:///p/app.py";
    on_did_open(t.server, {uri, "_(\"\")\n", 1});
    std::string msgid;
    for (int i = 0; i < 2000; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        on_did_change(t.server, append_to_msgid(uri, i + 2, static_cast<std::uint32_t>(3 + msgid.size()), c));
        msgid += c;
    }
    EXPECT_EQ(t.state.open_documents.get(uri)->snapshot->text().text(), "_(\"" + msgid + "\")\n");
    const std::vector<nlohmann::json> sent = publishes(t.channel->sent());
    EXPECT_EQ(sent.size(), 2001u);
    EXPECT_EQ(unknown_id_message(sent.back()), "msgid '" + msgid + "' is in no catalog or template");
}

// Changes that come while the document's lint waits for a thread fold into
// it: one lint, of the final text.
TEST(DocumentSync, ChangesWaitingForALintFoldIntoIt) {
    auto executor = std::make_shared<TaskExecutor>(ExecutorLimits{1, 1});
    TestServer t(executor);
    t.state.catalogs_indexed = true;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    executor->spawn_cpu([released] { released.wait(); });  // holds the only CPU thread

    const std::string uri = "file:///p/app.py";
    on_did_open(t.server, {uri, "_(\"\")\n", 1});
    std::string msgid;
    for (int i = 0; i < 500; ++i) {
        on_did_change(t.server, append_to_msgid(uri, i + 2, static_cast<std::uint32_t>(3 + msgid.size()), 'x'));
        msgid += 'x';
    }
    EXPECT_TRUE(publishes(t.channel->sent()).empty());
    release.set_value();
    const std::string expected = "msgid '" + msgid + "' is in no catalog or template";
    ASSERT_TRUE(t.channel->wait_until([&](const std::vector<SentMessage>& sent) { return !publishes(sent).empty(); }));
    wait_for_queued_lints(t, uri);  // a wrong extra publish would have come by now
    const std::vector<nlohmann::json> sent = publishes(t.channel->sent());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(unknown_id_message(sent[0]), expected);
}

// A lint that read the text before a change does not publish its list:
// the change's own lint, queued behind it, publishes the fresh one.
TEST(DocumentSync, AListOfOlderTextIsNotPublished) {
    auto executor = std::make_shared<TaskExecutor>(ExecutorLimits{2, 1});
    TestServer t(executor);
    t.state.catalogs_indexed = true;
    const std::string uri = "file:///p/app.py";
    // The configuration lock stands in for a slow lint: the first lint reads
    // the text, then waits for it.
    std::optional<RwLock<Config>::WriteGuard> hold(t.state.config.write());
    on_did_open(t.server, {uri, "_(\"a\")\n", 1});
    while (t.state.open_documents.get(uri)->lint_queued) std::this_thread::yield();
    on_did_change(t.server, {uri, 2, {{std::nullopt, "_(\"b\")\n"}}});
    hold.reset();
    ASSERT_TRUE(t.channel->wait_until([&](const std::vector<SentMessage>& sent) { return !publishes(sent).empty(); }));
    wait_for_queued_lints(t, uri);
    const std::vector<nlohmann::json> sent = publishes(t.channel->sent());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(unknown_id_message(sent[0]), "msgid 'b' is in no catalog or template");
}

// Opening a catalog shows the project findings of the last rebuild beside
// its catalog rules, filtered as configured.
TEST(DocumentSync, AnOpenCatalogKeepsItsProjectFindings) {
    IndexedCatalog fixture;
    const fs::path& po = fixture.po;
    const std::string& po_uri = fixture.po_uri;
    TestServer& t = fixture.t;
    std::map<PathKey, std::vector<Diagnostic>> findings;
    Diagnostic unused;
    unused.range = ByteRange{{7, 0}, {7, 0}};
    unused.code = std::string("proj/unused-id");
    unused.message = "msgid 'Bye' is not used";
    findings[PathKey(po)] = {unused};
    t.state.project_findings.replace(std::move(findings));
    on_did_open(t.server, {po_uri, kCatalog, 1});
    const std::vector<nlohmann::json> sent = publishes(t.channel->sent());
    std::vector<std::string> codes;
    for (const auto& d : sent.back()["diagnostics"]) codes.push_back(d["code"]);
    EXPECT_EQ(codes, (std::vector<std::string>{"po/fuzzy", "proj/unused-id"}));
}

TEST(OpenDocuments, PathQueriesCompareComponents) {
    TestServer t;
    store_open_document(t, "file:///p/locales//de/LC_MESSAGES/messages.po", "po text");
    store_open_document(t, "untitled:Untitled-1", "x");
    store_open_document(t, "file:///p/app.py", "source");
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
