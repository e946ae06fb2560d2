/*
 * Tests DocumentSnapshot, a read-only view of one version of an open document. open decodes the
 * URI once into a path, path key, kind and extension. edited builds the next version with new text
 * and a new generation and keeps the URI-derived fields. calls(config) extracts translation calls
 * and returns a shared result, reused while the extraction settings stay the same and shared by
 * threads reading at once.
 */
#include "server/document_snapshot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorlane {
namespace {

TEST(DocumentSnapshot, TheUriIsDecodedOnceAtOpen) {
    struct Case {
        std::string uri;
        std::optional<std::string> path;
        DocumentKind kind;
        std::string extension;
    };
    const std::vector<Case> cases = {
        {"file:///p/locales/de/LC_MESSAGES/messages.po", "/p/locales/de/LC_MESSAGES/messages.po", DocumentKind::Catalog,
         "po"},
        {"file:///p/messages.pot", "/p/messages.pot", DocumentKind::Catalog, "pot"},
        {"file:///p/my%20app.py", "/p/my app.py", DocumentKind::Source, "py"},
        {"file:///p/templates/page.html", "/p/templates/page.html", DocumentKind::Source, "html"},
        {"file:///p/babel.cfg", "/p/babel.cfg", DocumentKind::Source, "cfg"},
        {"untitled:Untitled-1", std::nullopt, DocumentKind::Source, ""},
    };
    for (const Case& c : cases) {
        // The generation passed in, 7, is returned unchanged for every case.
        const auto snapshot = DocumentSnapshot::open(c.uri, TextBuffer("text"), 7);
        EXPECT_EQ(snapshot->uri(), c.uri);
        EXPECT_EQ(snapshot->path() ? std::optional<std::string>(snapshot->path()->string()) : std::nullopt, c.path)
            << c.uri;
        EXPECT_EQ(snapshot->path_key().has_value(), c.path.has_value()) << c.uri;
        EXPECT_EQ(snapshot->kind(), c.kind) << c.uri;
        EXPECT_EQ(snapshot->extension(), c.extension) << c.uri;
        EXPECT_EQ(snapshot->generation(), 7u);
    }
}

TEST(DocumentSnapshot, AnEditBuildsTheNextVersionAndLeavesThisOneAlone) {
    // The URI has a doubled slash. The edit keeps it, and the path key is equal across both
    // versions.
    const auto first = DocumentSnapshot::open("file:///p//app.py", TextBuffer("_('a')\n"), 1);
    const auto second = first->edited(TextBuffer("_('b')\n_('c')\n"), 2);
    EXPECT_EQ(second->uri(), first->uri());
    EXPECT_EQ(second->path_key(), first->path_key());
    EXPECT_EQ(second->kind(), DocumentKind::Source);
    EXPECT_EQ(second->generation(), 2u);
    // Text ending in a newline counts the empty line after it, so two lines of text give 3.
    EXPECT_EQ(second->text().line_count(), 3u);

    const Config config;
    EXPECT_EQ(first->text().text(), "_('a')\n");
    // After the edit, the first version still extracts from its own text and finds only "a".
    ASSERT_EQ(first->calls(config)->size(), 1u);
    EXPECT_EQ(*(*first->calls(config))[0].msgid, "a");
    ASSERT_EQ(second->calls(config)->size(), 2u);
    EXPECT_EQ(*(*second->calls(config))[1].msgid, "c");
}

std::vector<std::string> msgids(const std::vector<ExtractedCall>& calls) {
    std::vector<std::string> out;
    for (const ExtractedCall& call : calls) out.push_back(call.msgid.value_or("<none>"));
    return out;
}

TEST(DocumentSnapshot, CallsAreExtractedOncePerExtractionSettings) {
    const auto snapshot = DocumentSnapshot::open("file:///p/page.tpl", TextBuffer("{{ _('a') }} {{ tr('b') }}"), 1);
    Config config;
    // Not a template under the default extensions: no language, no calls.
    EXPECT_EQ(snapshot->source_kind(config), std::nullopt);
    EXPECT_TRUE(snapshot->calls(config)->empty());

    config.jinja_extensions = {".tpl"};
    EXPECT_EQ(snapshot->source_kind(config), SourceKind::Jinja);
    const auto jinja_calls = snapshot->calls(config);
    EXPECT_EQ(msgids(*jinja_calls), (std::vector<std::string>{"a"}));
    // Pointer equality shows the same shared vector is handed back, not a new extraction.
    EXPECT_EQ(snapshot->calls(config), jinja_calls) << "the same settings reuse the extraction";

    config.extra_keywords = {"tr"};
    const auto with_keyword = snapshot->calls(config);
    // A new keyword changes the settings, so a new vector is built. The old pointer still holds
    // the earlier result.
    EXPECT_NE(with_keyword, jinja_calls);
    EXPECT_EQ(msgids(*with_keyword), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(msgids(*jinja_calls), (std::vector<std::string>{"a"})) << "a holder keeps what it was given";

    config.extra_keywords = {};
    // Going back to the earlier settings gives the earlier msgids again; only the content is
    // checked here.
    EXPECT_EQ(msgids(*snapshot->calls(config)), (std::vector<std::string>{"a"})) << "back to the first settings";
}

// Eight threads ask for the calls of a 2000-line text at the same moment. All must get the same
// pointer, so a single extraction result is shared.
TEST(DocumentSnapshot, ConcurrentReadersShareOneExtraction) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "_('m" + std::to_string(i) + "')\n";
    const auto snapshot = DocumentSnapshot::open("file:///p/app.py", TextBuffer(text), 1);
    const Config config;
    std::vector<std::shared_ptr<const std::vector<ExtractedCall>>> seen(8);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // i is captured by value because the loop changes it. seen is written by index and read
        // only after every thread is joined.
        readers.emplace_back([&, i] { seen[i] = snapshot->calls(config); });
    }
    for (std::thread& reader : readers) reader.join();
    for (const auto& calls : seen) {
        EXPECT_EQ(calls, seen[0]);
        EXPECT_EQ(calls->size(), 2000u);
    }
}

}  // namespace
}  // namespace vorlane
