#include "lsp/framing.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace vorlane::lsp {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool equals_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Digits only, a value that fits in 64 bits; anything else is refused.
bool parse_length(std::string_view text, std::uint64_t& length, std::string& error) {
    if (text.empty()) {
        error = "empty Content-Length";
        return false;
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') {
            error = fmt::format("invalid Content-Length \"{}\"", text.substr(0, 40));
            return false;
        }
        const auto digit = static_cast<std::uint64_t>(ch - '0');
        if (value > (kMax - digit) / 10) {
            error = fmt::format("Content-Length \"{}\" is out of range", text.substr(0, 40));
            return false;
        }
        value = value * 10 + digit;
    }
    length = value;
    return true;
}

constexpr std::string_view kLengthHeader = "Content-Length";

}  // namespace

std::vector<FrameEvent> FrameDecoder::feed(std::string_view bytes) {
    // The body of a refused frame is dropped as it arrives, never buffered.
    if (state_ == State::Skip && buffer_.empty()) {
        const auto dropped = static_cast<std::size_t>(std::min<std::uint64_t>(skip_left_, bytes.size()));
        bytes.remove_prefix(dropped);
        skip_left_ -= dropped;
        if (skip_left_ == 0) state_ = State::Header;
    }
    buffer_.append(bytes);
    std::vector<FrameEvent> out;
    parse(out);
    return out;
}

bool FrameDecoder::has_partial_frame() const {
    if (state_ == State::Body || state_ == State::Skip) return true;
    if (state_ == State::Resync) return false;
    for (char ch : buffer_) {
        if (ch != '\r' && ch != '\n' && ch != ' ' && ch != '\t') return true;
    }
    return false;
}

void FrameDecoder::parse(std::vector<FrameEvent>& out) {
    while (true) {
        switch (state_) {
            case State::Header:
                if (!parse_header(out)) return;
                break;
            case State::Body:
                if (buffer_.size() < body_length_) return;
                out.push_back({FrameEvent::Kind::Body, buffer_.substr(0, body_length_)});
                buffer_.erase(0, body_length_);
                state_ = State::Header;
                break;
            case State::Skip: {
                const auto dropped = static_cast<std::size_t>(std::min<std::uint64_t>(skip_left_, buffer_.size()));
                buffer_.erase(0, dropped);
                skip_left_ -= dropped;
                if (skip_left_ > 0) return;
                state_ = State::Header;
                break;
            }
            case State::Resync:
                if (!resync()) return;
                break;
        }
    }
}

// Reads one header block when it is complete. Returns false when more bytes
// are needed.
bool FrameDecoder::parse_header(std::vector<FrameEvent>& out) {
    std::optional<std::uint64_t> length;
    std::string error;
    std::size_t pos = 0;
    while (true) {
        std::size_t newline = buffer_.find('\n', pos);
        // A block that has not ended within kMaxHeaderBytes is refused as soon
        // as that is known, and exactly the same way whether the rest of the
        // block has arrived or not: what follows must not depend on how the
        // stream was cut into reads.
        if ((newline == std::string::npos && buffer_.size() > kMaxHeaderBytes) ||
            (newline != std::string::npos && newline + 1 > kMaxHeaderBytes)) {
            refuse_long_header(out);
            return true;
        }
        if (newline == std::string::npos) return false;
        std::string_view line(buffer_.data() + pos, newline - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = newline + 1;
        if (line.empty()) break;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (error.empty()) error = fmt::format("malformed header line \"{}\"", line.substr(0, 40));
            continue;
        }
        std::string_view name = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        if (equals_ci(name, kLengthHeader)) {
            std::uint64_t parsed = 0;
            std::string length_error;
            if (!parse_length(value, parsed, length_error)) {
                if (error.empty()) error = length_error;
            } else if (length && *length != parsed) {
                if (error.empty()) error = "conflicting Content-Length headers";
            } else {
                length = parsed;
            }
        }
    }
    // A block of nothing but the blank line: stray line ends between frames.
    if (pos <= 2 && !length && error.empty()) {
        buffer_.erase(0, pos);
        return true;
    }
    buffer_.erase(0, pos);
    if (error.empty() && !length) error = "missing Content-Length header";
    if (!error.empty()) {
        out.push_back({FrameEvent::Kind::Error, error});
        state_ = State::Resync;
        return true;
    }
    if (*length > kMaxBodyBytes) {
        // The length is known, so the frame after this one is found where
        // it starts, and a "Content-Length" inside the body is not taken for it.
        out.push_back({FrameEvent::Kind::Error,
                       fmt::format("frame of {} bytes skipped: larger than {} bytes", *length, kMaxBodyBytes)});
        skip_left_ = *length;
        state_ = skip_left_ > 0 ? State::Skip : State::Header;
        return true;
    }
    body_length_ = static_cast<std::size_t>(*length);
    state_ = State::Body;
    return true;
}

// Drops the first kMaxHeaderBytes bytes of the block but a tail that may
// begin a header name, and looks for the next frame after them.
void FrameDecoder::refuse_long_header(std::vector<FrameEvent>& out) {
    out.push_back({FrameEvent::Kind::Error, "header too long"});
    buffer_.erase(0, kMaxHeaderBytes + 1 - (kLengthHeader.size() - 1));
    state_ = State::Resync;
}

// Drops bytes up to the next "Content-Length". The body of a refused frame
// is not delimited, and the next frame's header follows it directly.
bool FrameDecoder::resync() {
    std::size_t found = buffer_.find(kLengthHeader);
    if (found == std::string::npos) {
        // Keep a tail that may be the start of the header name.
        std::size_t keep = kLengthHeader.size() - 1;
        if (buffer_.size() > keep) buffer_.erase(0, buffer_.size() - keep);
        return false;
    }
    buffer_.erase(0, found);
    state_ = State::Header;
    return true;
}

std::string encode_frame(std::string_view body) {
    std::string frame = fmt::format("Content-Length: {}\r\n\r\n", body.size());
    frame.append(body);
    return frame;
}

}  // namespace vorlane::lsp
