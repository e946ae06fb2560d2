/*
 * Checks that `publish_params_text` writes publishDiagnostics params byte for byte as
 * nlohmann::json would dump the same content built as a tree. `dumped_tree` builds that reference:
 * it converts each range through the `PositionEncoder`, converts related locations only in the
 * same document, and dumps with replacement of invalid UTF-8. The diagnostic lists exercise JSON
 * escapes, control characters and NUL, invalid bytes, absent optional fields, an integer code, and
 * related information present, empty or absent. Each list is checked with both UTF-16 and UTF-8
 * positions.
 */
#include "server/publish_params.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vorlane {
namespace {

// The converted range carried back in a diagnostic, so the record's own JSON
// form writes it.
ByteRange carried(const Range& range) {
    // Copies the LSP numbers unchanged into a `ByteRange`. This lets a `Diagnostic`, which holds
    // byte ranges, carry the converted positions into its JSON form.
    return ByteRange{{range.start.line, range.start.character}, {range.end.line, range.end.character}};
}

// What the params read as when built as a JSON tree and dumped, the way the
// protocol layer dumps every other message.
std::string dumped_tree(std::string_view uri, const std::vector<Diagnostic>& diagnostics,
                        const PositionEncoder& encoder) {
    nlohmann::json list = nlohmann::json::array();
    // Taken by value, so the caller's list keeps its byte ranges for the next encoding.
    for (Diagnostic diagnostic : diagnostics) {
        diagnostic.range = carried(encoder.to_lsp_range(diagnostic.range));
        if (diagnostic.related_information) {
            for (DiagnosticRelatedInformation& related : *diagnostic.related_information) {
                // Only locations in this document are converted. Others, such as the .po location,
                // keep their byte ranges.
                if (related.location.uri == uri) {
                    related.location.range = carried(encoder.to_lsp_range(related.location.range));
                }
            }
        }
        list.push_back(diagnostic);
    }
    // Compact output with non-ASCII written as is. Invalid UTF-8 is replaced instead of making
    // dump throw.
    return nlohmann::json{{"uri", uri}, {"diagnostics", std::move(list)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Diagnostic diagnostic_with(std::string message) {
    Diagnostic diagnostic;
    diagnostic.range = ByteRange{{1, 2}, {1, 9}};
    diagnostic.severity = DiagnosticSeverity::Warning;
    diagnostic.code = std::string("msg/unknown-id");
    diagnostic.message = std::move(message);
    return diagnostic;
}

TEST(PublishParams, TextIsByteForByteTheDumpOfTheTree) {
    const std::string uri = "file:///p/app/views.py";
    const std::string text = "x = 1\n# \xc3\xbc\xc3\xbc _(\"a\") \xf0\x9f\x98\x80 _(\"b\")\n";

    std::vector<std::vector<Diagnostic>> lists;
    lists.push_back({});
    lists.push_back({diagnostic_with("plain 'quoted' text")});
    lists.push_back({diagnostic_with("quote \" backslash \\ slash / tab \t nl \n cr \r bs \b ff \f")});
    // The NUL is appended as a char because building a std::string from a literal stops at the
    // first NUL.
    lists.push_back({diagnostic_with(std::string("controls \x01 \x1f \x7f and NUL ") + '\0' + " end")});
    lists.push_back({diagnostic_with("non-ASCII \xc3\xa9 \xf0\x9f\x98\x80 \"quoted\"")});
    // Invalid bytes and a cut-off sequence go through the replace handler in both writers.
    lists.push_back({diagnostic_with("invalid \xff and cut \xc3"), diagnostic_with("\xed\xa0\x80 surrogate")});
    {
        Diagnostic bare = diagnostic_with("no severity, code or source");
        bare.severity.reset();
        bare.code.reset();
        bare.source.reset();
        Diagnostic numbered = diagnostic_with("integer code");
        numbered.code = std::int32_t{-42};
        numbered.severity = DiagnosticSeverity::Hint;
        lists.push_back({bare, numbered});
    }
    {
        Diagnostic related = diagnostic_with("with related information");
        related.range = ByteRange{{1, 9}, {1, 21}};
        related.related_information = std::vector<DiagnosticRelatedInformation>{
            {ByteLocation{"file:///p/locales/de/LC_MESSAGES/messages.po", ByteRange{{7, 0}, {7, 0}}}, "in \"de\""},
            {ByteLocation{uri, ByteRange{{1, 16}, {1, 22}}}, "same document \xc3\xbc"},
        };
        Diagnostic empty_related = diagnostic_with("empty related list");
        // An empty related list is present and must be written differently from an absent one.
        empty_related.related_information = std::vector<DiagnosticRelatedInformation>{};
        lists.push_back({related, empty_related});
    }

    for (const bool utf8_positions : {false, true}) {
        const PositionEncoder encoder(text, utf8_positions);
        for (const std::vector<Diagnostic>& list : lists) {
            const std::string expected = dumped_tree(uri, list, encoder);
            EXPECT_EQ(publish_params_text(uri, list, encoder), expected) << expected;
        }
    }
    // A URI that needs escaping is written the same way.
    const PositionEncoder encoder("", false);
    // The URI needs a quote and a backslash escaped and carries non-ASCII bytes.
    const std::string odd_uri = "file:///p/\"odd\" \xc3\xa4\\name.py";
    EXPECT_EQ(publish_params_text(odd_uri, lists[1], encoder), dumped_tree(odd_uri, lists[1], encoder));
}

}  // namespace
}  // namespace vorlane
