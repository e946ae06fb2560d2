/*
 * Tests conversion between file URIs and absolute paths, both ways and as a round trip.
 */
#include "util/uri.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(Uri, ToPath) {
    // An empty or localhost host is accepted and another host is not. The scheme matches in any
    // case, query and fragment are dropped, and escapes must be two hex digits that give neither
    // NUL nor a slash.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"file:///home/a/x.po", "/home/a/x.po"},
        {"file://localhost/home/a", "/home/a"},
        {"FILE:///a%20b/%C3%A9", "/a b/é"},
        {"file:///a?q=1#frag", "/a"},
        {"file://server/share/a", std::nullopt},
        {"http:///a", std::nullopt},
        {"file:", std::nullopt},
        {"file://", std::nullopt},
        {"file:///a%00b", std::nullopt},
        // A NUL as written would end the path early at the system's calls.
        {std::string("file:///a\0b", 11), std::nullopt},
        {"file:///a%2Fb", std::nullopt},
        {"file:///a%2", std::nullopt},
        {"file:///a%zz", std::nullopt},
    };
    for (const auto& [uri, want] : cases) {
        auto got = uri_to_path(uri);
        ASSERT_EQ(got.has_value(), want.has_value()) << uri;
        if (want) {
            EXPECT_EQ(got->string(), *want) << uri;
        }
    }
}

TEST(Uri, FromPathAndRoundTrip) {
    // Spaces, "#", "?" and non-ASCII bytes are escaped while "@", "+" and ":" stay; "%41" comes
    // back as written, so "%" itself is escaped.
    EXPECT_EQ(path_to_uri("/a b/@+:#?é"), "file:///a%20b/@+:%23%3F%C3%A9");
    EXPECT_EQ(path_to_uri("relative/x"), std::nullopt);
    for (std::string path : {"/a b/@+:#?é", "/x/%41", "/ü/LC_MESSAGES/messages.po", "/"}) {
        auto uri = path_to_uri(path);
        ASSERT_TRUE(uri) << path;
        auto back = uri_to_path(*uri);
        ASSERT_TRUE(back) << *uri;
        EXPECT_EQ(back->string(), path);
    }
}

}  // namespace
}  // namespace vorlane
