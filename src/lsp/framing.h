#pragma once
// Content-Length framing of the LSP byte stream. The decoder is fed raw bytes
// as they arrive and hands back whole message bodies, or errors for frames it
// cannot read. A frame larger than the limit is skipped by its announced
// length; after any other error it skips to the next "Content-Length" header.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::lsp {

// The largest body accepted. Larger frames are skipped without holding them
// in memory, and the frame after them is read from its own header.
inline constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;
// The largest header block accepted (all header lines together).
inline constexpr std::size_t kMaxHeaderBytes = 8u * 1024u;

struct FrameEvent {
    enum class Kind { Body, Error };
    Kind kind = Kind::Body;
    std::string text;  // the body, or the error's description
};

class FrameDecoder {
public:
    // Appends bytes and returns every frame they complete, in order.
    std::vector<FrameEvent> feed(std::string_view bytes);
    // True when bytes of an unfinished frame are buffered (at the end of the
    // stream this is a frame that ended early).
    bool has_partial_frame() const;

private:
    enum class State { Header, Body, Skip, Resync };
    void parse(std::vector<FrameEvent>& out);
    bool parse_header(std::vector<FrameEvent>& out);
    void refuse_long_header(std::vector<FrameEvent>& out);
    bool resync();

    State state_ = State::Header;
    std::string buffer_;
    std::size_t body_length_ = 0;
    std::uint64_t skip_left_ = 0;  // bytes of a refused body still to drop
};

// The frame of one body: "Content-Length: N\r\n\r\n" and the body.
std::string encode_frame(std::string_view body);

}  // namespace vorlane::lsp
