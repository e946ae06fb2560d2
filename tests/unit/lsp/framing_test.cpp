#include "lsp/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane::lsp {
namespace {

// "B:" for a body, "E" for an error.
std::vector<std::string> summarize(const std::vector<FrameEvent>& events) {
    std::vector<std::string> out;
    for (const auto& event : events) {
        out.push_back(event.kind == FrameEvent::Kind::Body ? "B:" + event.text : "E");
    }
    return out;
}

std::vector<std::string> decode_all(const std::string& input) {
    FrameDecoder decoder;
    return summarize(decoder.feed(input));
}

TEST(Framing, DecodesFramesAndRecoversFromBadHeaders) {
    struct Case {
        std::string input;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"Content-Length: 2\r\n\r\n{}", {"B:{}"}},
        {"content-length:2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}", {"B:{}"}},
        {"Content-Length: 2\n\n{}Content-Length: 1\r\n\r\n1", {"B:{}", "B:1"}},
        {"Content-Length: 0\r\n\r\n", {"B:"}},
        // Stray line ends between frames are skipped.
        {"\r\nContent-Length: 1\r\n\r\nx", {"B:x"}},
        // Bad or missing lengths: an error, then the next frame is found.
        {"Content-Type: x\r\n\r\n{}Content-Length: 1\r\n\r\nx", {"E", "B:x"}},
        {"Content-Length: -1\r\n\r\nContent-Length: 1\r\n\r\nx", {"E", "B:x"}},
        {"Content-Length: 1e3\r\n\r\nContent-Length: 1\r\n\r\nx", {"E", "B:x"}},
        {"Content-Length: 99999999999999999999999999\r\n\r\nContent-Length: 1\r\n\r\nx", {"E", "B:x"}},
        {"Content-Length: 1\r\nContent-Length: 2\r\n\r\nContent-Length: 1\r\n\r\nx", {"E", "B:x"}},
        {"garbage line\r\nContent-Length: 1\r\n\r\nContent-Length: 1\r\n\r\ny", {"E", "B:y"}},
        {"Content-Length: \r\n\r\nContent-Length: 1\r\n\r\nx", {"E", "B:x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_all(c.input), c.want) << c.input;
    }
}

TEST(Framing, SkipsAnOversizedFrameByItsLengthHoweverTheStreamIsCut) {
    // The skipped body holds what looks like a frame: it must not be read as one.
    const std::string fake = "Content-Length: 1\r\n\r\nF";
    std::string body = fake + std::string(kMaxBodyBytes + 1 - 2 * fake.size(), 'a') + fake;
    const std::string input =
        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body + "Content-Length: 2\r\n\r\n{}";
    body = std::string();
    const std::vector<std::string> want{"E", "B:{}"};
    for (std::size_t read_size : {input.size(), std::size_t{7}, std::size_t{64 * 1024}, kMaxBodyBytes}) {
        FrameDecoder decoder;
        std::vector<std::string> got;
        for (std::size_t at = 0; at < input.size(); at += read_size) {
            for (const auto& s : summarize(decoder.feed(std::string_view(input).substr(at, read_size)))) {
                got.push_back(s);
            }
        }
        EXPECT_EQ(got, want) << "reads of " << read_size;
        EXPECT_FALSE(decoder.has_partial_frame());
    }

    // The error comes with the header, before the body; an input that ends
    // inside the body ended inside a message.
    FrameDecoder decoder;
    EXPECT_EQ(summarize(decoder.feed("Content-Length: 99999999999\r\n\r\nab")), std::vector<std::string>{"E"});
    EXPECT_TRUE(decoder.has_partial_frame());
    // A length beyond 64 bits is no length: the next header is searched for.
    EXPECT_EQ(decode_all("Content-Length: 18446744073709551616\r\n\r\nContent-Length: 1\r\n\r\nx"),
              (std::vector<std::string>{"E", "B:x"}));
}

TEST(Framing, AssemblesFramesFedByteByByte) {
    const std::string input = "Content-Length: 5\r\n\r\nhelloContent-Length: 3\r\n\r\nabc";
    FrameDecoder decoder;
    std::vector<std::string> got;
    for (char ch : input) {
        for (const auto& s : summarize(decoder.feed(std::string(1, ch)))) got.push_back(s);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"B:hello", "B:abc"}));
    EXPECT_FALSE(decoder.has_partial_frame());
}

TEST(Framing, ReportsAFrameThatEndsEarly) {
    FrameDecoder decoder;
    EXPECT_TRUE(decoder.feed("Content-Length: 10\r\n\r\nabc").empty());
    EXPECT_TRUE(decoder.has_partial_frame());

    FrameDecoder header_only;
    EXPECT_TRUE(header_only.feed("Content-Len").empty());
    EXPECT_TRUE(header_only.has_partial_frame());
}

TEST(Framing, RefusesEndlessHeaderWithoutHoldingIt) {
    FrameDecoder decoder;
    std::vector<std::string> got;
    const std::string chunk(1024, 'a');
    for (int i = 0; i < 64; ++i) {
        for (const auto& s : summarize(decoder.feed(chunk))) got.push_back(s);
    }
    EXPECT_EQ(got, std::vector<std::string>{"E"});
    for (const auto& s : summarize(decoder.feed("\r\nContent-Length: 1\r\n\r\nz"))) got.push_back(s);
    EXPECT_EQ(got, (std::vector<std::string>{"E", "B:z"}));
}

TEST(Framing, RefusesALongHeaderAlikeHoweverTheStreamIsCut) {
    // The header block passes the limit within one line; the bytes after the
    // refused part are searched for the next frame, whatever the read sizes.
    const std::string input = "X-Long: " + std::string(kMaxHeaderBytes + 800, 'a') +
                              "\r\nContent-Length: 2\r\n\r\n{}Content-Length: 1\r\n\r\nx";
    const std::vector<std::string> want{"E", "B:{}", "B:x"};
    for (std::size_t read_size : {input.size(), std::size_t{1}, std::size_t{100}, kMaxHeaderBytes}) {
        FrameDecoder decoder;
        std::vector<std::string> got;
        for (std::size_t at = 0; at < input.size(); at += read_size) {
            for (const auto& s : summarize(decoder.feed(input.substr(at, read_size)))) got.push_back(s);
        }
        EXPECT_EQ(got, want) << "reads of " << read_size;
    }
}

TEST(Framing, EncodesWithByteLength) {
    EXPECT_EQ(encode_frame("{\"a\":\"é\"}"), "Content-Length: 10\r\n\r\n{\"a\":\"é\"}");
}

}  // namespace
}  // namespace vorlane::lsp
