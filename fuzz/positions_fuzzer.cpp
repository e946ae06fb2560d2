// Open-document text under a series of content changes, compared with a
// plain model: the document as a list of code points, lines ending at LF,
// CR LF or a lone CR, positions in UTF-8 bytes or UTF-16 units clamped to the
// line and the last line, inside a character landing before it (UTF-8) or
// after it (between the halves of a surrogate pair). After every change the
// buffer's text, lines and line starts equal the model's; byte columns sent
// to the client and read back come home unchanged. The encoder that converts
// many positions of one text gives what the one-off conversion gives, for any
// line and column, on the buffer's text and on the raw input bytes (which
// need not be UTF-8).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "server/positions.h"
#include "server/text_buffer.h"
#include "util/lines.h"
#include "util/utf8.h"

namespace {

using namespace vorlane;
using vorlane::fuzz::require;

class Model {
public:
    explicit Model(std::string_view text) { assign(text); }

    void assign(std::string_view text) {
        chars_.clear();
        for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { chars_.push_back(c); });
    }

    std::string text() const {
        std::string out;
        for (char32_t c : chars_) append_utf8(out, c);
        return out;
    }

    // Index of the first character of every line, and one past each line's content.
    struct Line {
        std::size_t start = 0;
        std::size_t end = 0;
    };
    std::vector<Line> lines() const {
        std::vector<Line> out;
        std::size_t start = 0;
        for (std::size_t i = 0; i < chars_.size(); ++i) {
            if (chars_[i] != U'\n' && chars_[i] != U'\r') continue;
            out.push_back({start, i});
            if (chars_[i] == U'\r' && i + 1 < chars_.size() && chars_[i + 1] == U'\n') ++i;
            start = i + 1;
        }
        out.push_back({start, chars_.size()});
        return out;
    }

    std::size_t to_char(const Position& position, bool utf8) const {
        const std::vector<Line> all = lines();
        const Line line = all[std::min<std::size_t>(position.line, all.size() - 1)];
        std::size_t units = 0;
        std::size_t at = line.start;
        for (; at < line.end; ++at) {
            const std::size_t width = utf8 ? utf8_length(chars_[at]) : utf16_length(chars_[at]);
            if (utf8 ? units + width > position.character : units >= position.character) break;
            units += width;
        }
        return at;
    }

    void apply(const ContentChange& change, bool utf8) {
        if (!change.range) {
            assign(change.text);
            return;
        }
        std::size_t start = to_char(change.range->start, utf8);
        std::size_t end = to_char(change.range->end, utf8);
        if (end < start) std::swap(start, end);
        std::u32string replacement;
        for_each_char(change.text, [&](char32_t c, std::size_t, std::size_t) { replacement.push_back(c); });
        chars_.replace(start, end - start, replacement);
    }

    static std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

private:
    std::u32string chars_;
};

// Text from the fuzzer, made valid UTF-8 as it is once it came through JSON;
// a few characters pull the text towards line ends and wide characters.
std::string take_text(FuzzedDataProvider& input, std::size_t max_length) {
    static const char* const kPieces[] = {"\n", "\r", "\r\n", "é", "€", "😀", "a"};
    std::string raw = input.ConsumeRandomLengthString(max_length);
    std::string text;
    for (unsigned char c : raw) {
        if (c >= 0xF8) {
            text += kPieces[c - 0xF8 < 7 ? c - 0xF8 : 6];
        } else {
            text.push_back(static_cast<char>(c));
        }
    }
    return to_valid_utf8(text);
}

void check_same(const TextBuffer& buffer, const Model& model) {
    require(buffer.text() == model.text(), "the buffer's text equals the model's");
    const std::vector<Model::Line> lines = model.lines();
    require(buffer.line_count() == lines.size(), "the buffer has the model's line count");
    std::size_t chars = 0;
    for_each_char(buffer.text(), [&](char32_t, std::size_t, std::size_t) { ++chars; });
    require(buffer.char_count() == chars, "the buffer counts the model's characters");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        require(buffer.line_start_char(i) == lines[i].start, "a line starts at the model's character");
        const std::size_t start_byte = buffer.char_to_byte(lines[i].start);
        const std::size_t end_byte = buffer.char_to_byte(lines[i].end);
        require(buffer.line_start_byte(i) == start_byte, "a line starts at the model's byte");
        require(buffer.line_content(i) == std::string_view(buffer.text()).substr(start_byte, end_byte - start_byte),
                "a line's content is the model's");
    }
}

// Every character boundary of every line goes out to the client and back.
void check_round_trip(const TextBuffer& buffer, bool utf8) {
    const PositionEncoder encoder(buffer.text(), utf8);
    for (std::size_t line = 0; line < buffer.line_count(); ++line) {
        const std::string_view content = buffer.line_content(line);
        for_each_char(content, [&](char32_t, std::size_t offset, std::size_t) {
            const auto column = static_cast<std::uint32_t>(offset);
            const Position sent = encoder.to_lsp_position(static_cast<std::uint32_t>(line), column);
            require(sent == to_lsp_position(buffer.text(), static_cast<std::uint32_t>(line), column, utf8),
                    "the encoder and the one-off conversion agree");
            require(to_byte_column(buffer, sent, utf8) == column, "a byte column sent out comes back unchanged");
            require(to_byte_column(std::string_view(buffer.text()), sent, utf8) == column,
                    "a byte column sent out comes back unchanged (text form)");
            require(buffer.char_to_byte(position_to_char(buffer, sent, utf8)) == buffer.line_start_byte(line) + offset,
                    "a position sent out names the character it was made from");
        });
    }
}

// Every column of every line (inside characters and past the line's end),
// lines past the last and the largest columns, in both encodings.
void check_encoder_agrees(std::string_view text) {
    const std::vector<std::string_view> lines = split_lines(text);
    for (const bool utf8 : {false, true}) {
        const PositionEncoder encoder(text, utf8);
        for (std::uint32_t line = 0; line <= lines.size() + 1; ++line) {
            const std::size_t length = line < lines.size() ? lines[line].size() : 2;
            for (std::uint32_t column = 0; column <= length + 2; ++column) {
                const ByteRange range{{line, column}, {line + 1, column / 2}};
                require(encoder.to_lsp_range(range) == to_lsp_range(text, range, utf8),
                        "the encoder and the one-off conversion agree on any range");
            }
            const std::uint32_t largest = 0xFFFFFFFFU;
            require(encoder.to_lsp_position(line, largest) == to_lsp_position(text, line, largest, utf8),
                    "the encoder and the one-off conversion agree past the end of a line");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool utf8 = input.ConsumeBool();
    const std::string initial = take_text(input, 400);
    TextBuffer buffer(initial);
    Model model(initial);
    check_same(buffer, model);
    for (int round = 0; round < 16 && input.remaining_bytes() > 0; ++round) {
        ContentChange change;
        if (input.ConsumeIntegralInRange<int>(0, 9) != 0) {
            Range range;
            range.start.line = input.ConsumeIntegralInRange<std::uint32_t>(0, 12);
            range.start.character = input.ConsumeIntegralInRange<std::uint32_t>(0, 40);
            range.end.line = input.ConsumeIntegralInRange<std::uint32_t>(0, 12);
            range.end.character = input.ConsumeBool() ? input.ConsumeIntegral<std::uint32_t>()
                                                      : input.ConsumeIntegralInRange<std::uint32_t>(0, 40);
            change.range = range;
        }
        change.text = take_text(input, 24);
        apply_content_change(buffer, change, utf8);
        model.apply(change, utf8);
        check_same(buffer, model);
    }
    check_round_trip(buffer, utf8);
    check_encoder_agrees(buffer.text());
    check_encoder_agrees(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
